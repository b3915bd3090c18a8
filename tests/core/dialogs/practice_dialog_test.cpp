// The practice details: the stored record read at start (through the
// settings), shown in the dialog's eleven edits, written back at exit as it
// was read, and at once when the dialog's "OK" changes it.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "core/dialogs/tform4.h"
#include "core/settings/settings.h"
#include "dialogs_fixture.h"
#include "test_support.h"
#include "ui_tform4.h"

using namespace t6;

namespace {

const QString kKey = QString::fromLatin1(ProgramKey);

// Offsets and widths of the stored record, written out independently of the
// record type: Name, Institut, Strasse, Hausnummer, PLZ, Ort, Land, Telefon,
// Fax, EMail, URL.
constexpr int kOffsets[11] = {0, 51, 102, 153, 164, 175, 216, 247, 268, 289, 340};
constexpr int kWidths[11] = {50, 50, 50, 10, 10, 40, 30, 20, 20, 50, 50};
constexpr int kRecordSize = 391;

// Places field f's Windows-1252 bytes with the given length byte.
void PutField(QByteArray& record, int f, const QByteArray& bytes, int lengthByte = -1)
{
    record[kOffsets[f]] = static_cast<char>(lengthByte < 0 ? bytes.size() : lengthByte);
    for (int i = 0; i < bytes.size(); ++i)
        record[kOffsets[f] + 1 + i] = bytes[i];
}

class PracticeDetailsDialog : public ::testing::Test {
protected:
    t6test::TempDir dir;
    QString file = dir.file("t.reg");
    std::unique_ptr<AcquisitionState> state = std::make_unique<AcquisitionState>();

    void Store(const QByteArray& record)
    {
        RegistryStore store(kKey, file);
        RegistryIni(store, kKey).WriteBinary("", "PracticeDetails", record);
        ASSERT_TRUE(store.Flush());
    }
    // Start of the program: settings read, then the dialog created.
    std::unique_ptr<TForm4> Start(RegistryStore& store)
    {
        LoadSettings(store, *state);
        return std::make_unique<TForm4>(*state);
    }
    QByteArray StoredRecord()
    {
        RegistryStore store(kKey, file);
        return RegistryIni(store, kKey).ReadBinary("", "PracticeDetails").value_or(QByteArray());
    }
};

TEST_F(PracticeDetailsDialog, FormAsDesigned)
{
    RegistryStore store(kKey, file);
    auto dialog = Start(store);
    EXPECT_EQ(dialog->objectName(), "TForm4");
    EXPECT_EQ(dialog->windowTitle(), "Personalisierung");
    // Edits in dialog order with the width of their field.
    const int widths[11] = {50, 50, 50, 10, 10, 40, 30, 20, 20, 50, 50};
    for (int n = 1; n <= 11; ++n) {
        QLineEdit* e = dialog->findChild<QLineEdit*>(QStringLiteral("LMDEdit%1").arg(n));
        ASSERT_NE(e, nullptr) << n;
        EXPECT_EQ(e->maxLength(), widths[n - 1]) << n;
    }
    EXPECT_EQ(dialog->ui().LMDLabel1->text(), "Institut:");
    EXPECT_EQ(dialog->ui().LMDLabel2->text(), "Name:");
    EXPECT_EQ(dialog->ui().LMDLabel3->text(), "Straße, Nr.:");
    EXPECT_EQ(dialog->ui().LMDLabel4->text(), "PLZ, Ort:");
}

TEST_F(PracticeDetailsDialog, MissingOrZeroLengthRecordGivesEmptyFields)
{
    for (bool stored : {false, true}) {
        QByteArray zero(kRecordSize, 'x');
        for (int f = 0; f < 11; ++f)
            zero[kOffsets[f]] = 0;  // every length 0, the bytes behind carry no meaning
        if (stored)
            Store(zero);
        RegistryStore store(kKey, file);
        auto dialog = Start(store);
        for (const QString& text : dialog->FooterTexts())
            EXPECT_TRUE(text.isEmpty()) << stored << " " << text.toStdString();
    }
}

TEST_F(PracticeDetailsDialog, InstitutionFirstNameSecond)
{
    QByteArray record(kRecordSize, '\0');
    PutField(record, 0, "A");
    PutField(record, 1, "B");
    Store(record);
    RegistryStore store(kKey, file);
    auto dialog = Start(store);
    EXPECT_EQ(dialog->ui().LMDEdit1->text(), "B");
    EXPECT_EQ(dialog->ui().LMDEdit2->text(), "A");
}

TEST_F(PracticeDetailsDialog, EveryFieldAtItsOffsetInWindows1252)
{
    QByteArray record(kRecordSize, '\0');
    const QByteArray institution(50, 'I');  // fills its field completely
    PutField(record, 0, "Dr. M\xFCller");
    PutField(record, 1, institution);
    PutField(record, 2, "Stra\xDF" "e");
    PutField(record, 3, "12a");
    PutField(record, 4, "50667");
    PutField(record, 5, "K\xF6ln");
    PutField(record, 6, "Deutschland");
    PutField(record, 7, "0221 123");
    PutField(record, 8, "0221 124");
    PutField(record, 9, "praxis@example.de");
    PutField(record, 10, "www.example.de/\x80");
    Store(record);

    RegistryStore store(kKey, file);
    auto dialog = Start(store);
    const std::array<QString, 11> expected{QString(institution), QStringLiteral("Dr. Müller"), QStringLiteral("Straße"),
                                           "12a", "50667", QStringLiteral("Köln"), "Deutschland", "0221 123",
                                           "0221 124", "praxis@example.de", QStringLiteral("www.example.de/€")};
    EXPECT_EQ(dialog->FooterTexts(), expected);
}

// A length byte beyond its field reads as the field's width; the next field
// starts at its own offset, and the record goes back with the held length.
TEST_F(PracticeDetailsDialog, LengthByteBeyondFieldIsHeld)
{
    QByteArray record(kRecordSize, '\0');
    PutField(record, 0, QByteArray(50, 'N'), 200);
    PutField(record, 1, "Praxis");
    PutField(record, 10, QByteArray(50, 'u'), 255);  // last field: nothing beyond 391 bytes
    Store(record);

    RegistryStore store(kKey, file);
    auto dialog = Start(store);
    EXPECT_EQ(dialog->ui().LMDEdit2->text(), QString(50, 'N'));
    EXPECT_EQ(dialog->ui().LMDEdit1->text(), "Praxis");
    EXPECT_EQ(dialog->ui().LMDEdit11->text(), QString(50, 'u'));

    ASSERT_TRUE(SaveSettings(store, *state));
    QByteArray expected = record;
    expected[kOffsets[0]] = 50;
    expected[kOffsets[10]] = 50;
    EXPECT_EQ(StoredRecord(), expected);
}

// Nothing writes the record from the dialog: what was read goes back byte
// for byte, even after an edit's text was changed.
TEST_F(PracticeDetailsDialog, RecordWrittenBackAsRead)
{
    QByteArray record(kRecordSize, '\0');
    for (int f = 0; f < 11; ++f)
        PutField(record, f, QByteArray(kWidths[f] / 2, char('a' + f)));
    record[kOffsets[3] + 9] = '\x7F';  // a byte behind a length is kept as it was
    Store(record);
    {
        RegistryStore store(kKey, file);
        auto dialog = Start(store);
        dialog->ui().LMDEdit5->setText("99999");
        ASSERT_TRUE(SaveSettings(store, *state));
    }
    EXPECT_EQ(StoredRecord(), record);
}

// "OK" takes the edits into the record and runs the hook that writes it at
// once; "Abbrechen" puts the record's texts back and runs none.
TEST_F(PracticeDetailsDialog, OkKeepsTheEditsAndCancelPutsTheRecordBack)
{
    QByteArray record(kRecordSize, '\0');
    PutField(record, 0, "Anna");
    Store(record);
    RegistryStore store(kKey, file);
    auto dialog = Start(store);
    int confirmed = 0;
    dialog->confirmed = [&] {
        ++confirmed;
        EXPECT_TRUE(SavePracticeDetails(store, *state));
    };
    dialog->ui().LMDEdit2->setText("Berta");
    dialog->ui().rkGlassButton2->click();  // "Abbrechen"
    EXPECT_EQ(dialog->ui().LMDEdit2->text(), "Anna");
    EXPECT_EQ(confirmed, 0);
    EXPECT_EQ(StoredRecord(), record);

    dialog->ui().LMDEdit2->setText("Berta");
    dialog->ui().rkGlassButton1->click();  // "OK"
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(state->PracticeDetails.Text(PracticeDetails::Name), "Berta");
    EXPECT_EQ(PracticeDetails::FromBytes(StoredRecord()).Text(PracticeDetails::Name), "Berta");
}

// A record shorter than 391 bytes: the lengths are held to the bytes there.
TEST_F(PracticeDetailsDialog, ShortRecord)
{
    QByteArray record(60, '\0');
    PutField(record, 0, "Anna");
    record[kOffsets[1]] = 30;  // Institut claims 30 characters, 8 are stored
    for (int i = 0; i < 8; ++i)
        record[kOffsets[1] + 1 + i] = 'P';
    Store(record);
    RegistryStore store(kKey, file);
    auto dialog = Start(store);
    EXPECT_EQ(dialog->ui().LMDEdit2->text(), "Anna");
    EXPECT_EQ(dialog->ui().LMDEdit1->text(), "PPPPPPPP");
    EXPECT_TRUE(dialog->ui().LMDEdit3->text().isEmpty());
}

}  // namespace
