/*
 * Runs the main window: it ties the patient links, the four stored-measurement tiles and the
 * device launch buttons to a MainActions object, builds the menu bar through ActionMenuBuilder,
 * and lays every widget out by hand on each resize. The constructor only wires widgets and
 * actions. FormCreate must run next: it loads settings, sounds and pictures, starts the
 * DeviceStation and creates PatientWindows, and only after it sets created_ does the first show
 * lead to FormShow. Patient data reaches the screen as the view_ snapshot made by Ladepatient and
 * shown by ApplyView and ApplyTiles; scrolling and language changes rewrite parts of that
 * snapshot. Tile clicks and remove buttons turn tag plus scroll position into an entry of
 * st_.MessHeaders, and Guarded catches database errors inside these handlers and shows them.
 */
#include "app/tform1.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include "core/acquisition/pipeline.h"
#include "core/actions/action_menu_builder.h"
#include "core/actions/dialog_window.h"
#include "core/data/server_wait_window.h"
#include "core/queries/query_builder.h"
#include "core/records/acquisition_state.h"
#include "core/settings/settings.h"
#include "app/tstartform.h"
#include "core/update/update_check.h"
#include "platform/common/colors.h"
#include "platform/common/messages.h"
#include "platform/i18n/language_pack.h"
#include "platform/i18n/string_table.h"
#include "platform/media/media_files.h"
#include "platform/media/picture_index.h"
#include "platform/media/sound_list.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell.h"
#include "ui_tform1.h"

namespace t6 {
namespace {

// The colours are packed integers whose channel order ColorFromBgr decides; Css turns each into
// the colour name that the style sheets below use.
constexpr std::uint32_t kWindowBgr = 15527920;
constexpr std::uint32_t kInfoPanelBgr = 15790320;
constexpr std::uint32_t kHeaderBgr = 380659;
constexpr std::uint32_t kPatientNameBgr = 39372;
// Pixel sizes shared by InitialLayout and FormResize; the button height and spacing also set the
// minimum window height, because a device box stacks five buttons.
constexpr int kHeaderHeight = 32;
constexpr int kRowHeight = 40;
constexpr int kButtonHeight = 24;
constexpr int kButtonSpacing = 4;
// The scroll panel at the right of the tile area is this wide, and the tiles get the rest of the
// width.
constexpr int kScrollPanelWidth = 20;

QString Css(std::uint32_t bgr) { return ColorFromBgr(bgr).name(); }

// Replaces each "%s" of a string-table text in turn.
QString FillPercentS(QString text, const QStringList& values)
{
    // Each value replaces the first "%s" still left, so values fill the placeholders left to
    // right; once no "%s" remains, the extra values are dropped, and placeholders without a value
    // stay in the text. Example: "von %s %s" with {"A", "B"} becomes "von A B".
    for (const QString& v : values) {
        const int at = text.indexOf(QStringLiteral("%s"));
        if (at < 0)
            break;
        text.replace(at, 2, v);
    }
    return text;
}

// Copies a string-table list into a fixed-size table: positions past the end of the list become
// empty strings and surplus texts are ignored, so a short list never leaves stale entries.
// Example: N = 3 with two texts gives the third slot an empty string.
template <std::size_t N>
void Assign(std::array<QString, N>& table, const QStringList& texts)
{
    for (std::size_t i = 0; i < N; ++i)
        table[i] = int(i) < texts.size() ? texts[int(i)] : QString();
}

}  // namespace

// Wires only widgets and actions; windows_ and devices_ stay empty until FormCreate, so the host
// methods below check windows_ before using it.
TForm1::TForm1(AcquisitionState& state, TDM1& dm, RegistryStore& store, LanguagePack& language, SoundPlayer& sounds,
               const QString& programDir, QWidget* parent)
    : QMainWindow(parent),
      LMDWaveList1(sounds),
      ui_(std::make_unique<Ui::TForm1>()),
      st_(state),
      dm_(dm),
      store_(store),
      language_(language),
      programDir_(programDir)
{
    // The slash lets file names be appended directly, as in programDir_ + kPictureListFile; an
    // empty directory stays empty, so the paths stay relative.
    if (!programDir_.isEmpty() && !programDir_.endsWith(QLatin1Char('/')))
        programDir_ += QLatin1Char('/');
    ui_->setupUi(this);
    setObjectName(QStringLiteral("Form1"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    setFont(font);

    // Each Tile holds the widgets of one visible row of the stored-measurements list; FormResize
    // places tiles_[k] at k tile heights, so index 0 is the top row.
    tiles_ = {Tile{ui_->LMDSimplePanel15, ui_->Image9, ui_->LMDLabel17, ui_->LMDLabel19, ui_->rkGlassButton17},
              Tile{ui_->LMDSimplePanel14, ui_->Image8, ui_->LMDLabel14, ui_->LMDLabel16, ui_->rkGlassButton16},
              Tile{ui_->LMDSimplePanel32, ui_->Image7, ui_->LMDLabel9, ui_->LMDLabel13, ui_->rkGlassButton18},
              Tile{ui_->LMDSimplePanel33, ui_->Image6, ui_->LMDLabel8, ui_->LMDLabel11, ui_->rkGlassButton19}};
    // Tags run from 1 to 4 so the handlers know which row was hit; TileEntry combines the tag with
    // the scroll position to find the MessHeaders entry. The title is a label, so it is clicked
    // through the event filter, while the remove button uses clicked and the picture gets the
    // filter only for hover.
    for (int k = 0; k < 4; ++k) {
        const int tag = k + 1;
        Tile& t = tiles_[std::size_t(k)];
        t.title->setProperty("Tag", tag);
        t.remove->setProperty("Tag", tag);
        linkClicks_.insert(t.title, [this, tag] { LMDLabel17Click(tag); });
        connect(t.remove, &QPushButton::clicked, this, [this, tag] { rkGlassButton17Click(tag); });
        t.picture->installEventFilter(this);
    }
    // The patient links run the actions of the menu "Patientendaten".
    const auto link = [this](QLabel* label, const char* action) {
        // The lambda reads actions_ only when the link is clicked, so it can be registered before
        // actions_ is created below; the action names are string literals, so keeping their
        // pointers is enough.
        linkClicks_.insert(label, [this, action] { actions_->Execute(QLatin1String(action)); });
    };
    link(ui_->LMDLabel3, "EditPatient");
    link(ui_->LMDLabel4, "PrintPatient");
    link(ui_->LMDLabel5, "ClosePatient");
    link(ui_->LMDLabel6, "NewPatient");
    link(ui_->LMDLabel7, "OeffnePatient");
    // Installed only after every tile title and patient link is in linkClicks_, so eventFilter
    // gets hover and release events for each of them.
    for (QObject* o : linkClicks_.keys())
        o->installEventFilter(this);

    // LMDScrollBar1Scroll ignores the value changes that ApplyView and its own clamping make, by
    // checking scrolling_.
    connect(ui_->LMDScrollBar1, &QScrollBar::valueChanged, this, &TForm1::LMDScrollBar1Scroll);

    // The actions and the menu bar built from them.
    actions_ = std::make_unique<MainActions>(st_, dm_, *this, language_, LMDWaveList1, programDir_, this);
    builder_ = std::make_unique<ActionMenuBuilder>(ui_->ActionMainMenuBar1, *actions_, &LMDPNGImageList1, this);
    // Needs builder_, so it comes after the builder is created.
    BindLaunchButtons();
    // The links follow the enabled state of their actions.
    connect(actions_.get(), &MainActions::actionChanged, this, [this](const QString& name) {
        // Only the three info-panel links are updated here; the links for a new patient and for
        // loading a patient are not touched by this handler.
        if (name == QLatin1String("EditPatient"))
            ui_->LMDLabel3->setEnabled(actions_->IsEnabled(name));
        else if (name == QLatin1String("PrintPatient"))
            ui_->LMDLabel4->setEnabled(actions_->IsEnabled(name));
        else if (name == QLatin1String("ClosePatient"))
            ui_->LMDLabel5->setEnabled(actions_->IsEnabled(name));
    });
    // The data module and the start-up switch these on.
    actions_->SetVisible(QStringLiteral("DSVG_Auswertung"), false);
    actions_->SetVisible(QStringLiteral("reorg"), false);

    // Needs linkClicks_ to be complete, because it underlines and colours every label registered
    // there.
    ApplyStyle();
}

TForm1::~TForm1()
{
    // The windows and the menu refer to the actions: they go first.
    windows_.reset();
    builder_.reset();
}

void TForm1::BindLaunchButtons()
{
    // The buttons of the three device boxes; the seat buttons follow the
    // radio modules through their actions.
    const std::pair<QPushButton*, const char*> buttons[] = {
        {ui_->rkGlassButton1, "Stavolin_XY"},
        {ui_->rkGlassButton2, "Stavolin_StandSchrittMessung"},
        {ui_->rkGlassButton3, "Stavolin_StavoKybernetikTest"},
        {ui_->rkGlassButton7, "Dovrana_XY"},
        {ui_->rkGlassButton8, "Dovrana_XtYt"},
        {ui_->rkGlassButton9, "Dovrana_2fach"},
        {ui_->rkGlassButton11, "Sitzsystem_XY"},
        {ui_->rkGlassButton12, "Sitzsystem_XtYt"},
        {ui_->rkGlassButton13, "Sitzsystem_seitlich"},
        {ui_->rkGlassButton14, "Sitzsystem_Kreise"},
        {ui_->rkGlassButton15, "Sitztacho"},
    };
    // BindButton receives each button together with the name of its action, so an action's name
    // and its button's entry here go together.
    for (const auto& [button, action] : buttons)
        builder_->BindButton(button, QLatin1String(action));
}

// Wraps the start form in a DialogActionWindow registered under "TStartForm"; with a null form, a
// null window is registered. startForm_ is also used later by UpdateContext and
// StationOpenAttempted.
void TForm1::SetStartForm(TStartForm* startForm)
{
    startForm_ = startForm;
    aboutBox_ = startForm ? std::make_unique<DialogActionWindow>(startForm) : nullptr;
    actions_->Windows().Register(QStringLiteral("TStartForm"), aboutBox_.get());
}

// ---- Creation ---------------------------------------------------------------

bool TForm1::FormCreate(const QSize& screen, const std::function<DeviceBackend(int)>& makeBackend)
{
    // The stance/step evaluation entry shows only with the external program.
    actions_->UpdateDsvgAuswertung();
    // No filter conditions and no evaluation parameters yet.
    st_.ConditionList.clear();
    st_.ExternalEvalParams.clear();
    // The window is laid out for 1024 x 768 at least.
    if (!ScreenSupported(screen)) {
        // Returns before any settings, sounds or devices are loaded; created_ stays false, so
        // neither FormShow nor FormDestroy will do anything.
        ShowMessage(MessageKind::Error, Str("Display-Auflösung wird nicht unterstützt"));
        return false;
    }
    // Settings.
    LoadSettings(store_, st_);
    // Sounds of the current language and the pictures.
    QStringList problems;
    QString error;
    // Missing sounds or pictures do not stop start-up; their errors are collected and shown
    // together as one warning once the window is built.
    if (!LoadSoundList(LMDWaveList1, SoundListPath(programDir_, language_.current().englishName), &error))
        problems << error;
    if (!LMDPNGImageList1.load(programDir_ + QString::fromLatin1(kPictureListFile), &error))
        problems << error;
    // The main window's pictures from the list just read.
    SetPictures();
    // FormResize, called from InitialLayout, scales the device pictures from LMDPNGImageList1,
    // which is why the list is loaded before this.
    InitialLayout();
    // The streams, all empty.
    st_.ClearStreams();
    // Every sensor starts with X from X and Y from Y.
    for (AxisEntry& e : st_.SensorConfig) {
        e.XSource = 0;
        e.YSource = 1;
    }
    // The menu bar takes the window's font.
    ui_->ActionMainMenuBar1->setFont(font());
    // The filter windows start empty; the pipeline sizes them at their
    // first sample from the sample rate.
    InitFilter(st_.pipeline);
    // The first supervision tick opens the radio modules.
    st_.RadioDeviceCount = 0;
    // The backend depends on the sample-rate setting, so LoadSettings must already have run;
    // supervision itself starts only at the end of FormCreate.
    devices_ = std::make_unique<DeviceStation>(st_, makeBackend(st_.ProgramSettings.SamplerateIndex), *this);
    // The manual entry follows the manual of the current language.
    actions_->UpdateAnleitung();
    builder_->BuildLanguageMenu();
    // The label tables in the current language.
    ReloadStrRes();
    // The patient windows take their pictures from the list read above.
    windows_ = std::make_unique<PatientWindows>(dm_, st_, LMDPNGImageList1, store_, *this, this);
    // Registered after windows_ exists, because both lambdas dereference it whenever the named
    // window is requested.
    actions_->Windows().RegisterFunction(QStringLiteral("TPat_Gruppen"), [this] {
        windows_->ManageGroups();
        return 0;
    });
    actions_->Windows().RegisterFunction(QStringLiteral("TDBFilterForm"), [this] {
        windows_->FilterCriteria();
        return 0;
    });
    actions_->Refresh();
    // Fills view_ and the tiles from the database; created_ is set only after this, so the first
    // showEvent finds a complete window.
    Ladepatient();
    created_ = true;
    if (!problems.isEmpty())
        ShowMessage(MessageKind::Warning, problems.join(QLatin1Char('\n')));
    // Started last; with RadioDeviceCount reset to 0, its first tick opens the radio modules on a
    // fully built window.
    devices_->StartSupervision();
    return true;
}

void TForm1::SetPictures()
{
    // Every picture comes from the list loaded in FormCreate, by its pic index.
    const auto set = [this](QLabel* l, int index) { l->setPixmap(LMDPNGImageList1.pixmap(index)); };
    set(ui_->Image2, pic::PatientIcon);
    set(ui_->Image3, pic::NewPatient);
    set(ui_->Image4, pic::LoadPatient);
    for (const Tile& t : tiles_)
        set(t.picture, pic::Tile);
    set(ui_->Image11, pic::PlatformPicture);
    set(ui_->Image12, pic::DovranaPicture);
    set(ui_->Image13, pic::SeatPicture);
    set(ui_->Image1, pic::PatientIcon);
    set(ui_->Image5, pic::ListIcon);
    set(ui_->Image10, pic::OptionsIcon);
    // One icon shared by all four remove buttons, shown at a fixed 24 x 24.
    const QIcon remove(LMDPNGImageList1.pixmap(pic::DeleteButton));
    for (const Tile& t : tiles_) {
        t.remove->setIcon(remove);
        t.remove->setIconSize(QSize(24, 24));
    }
    // The device pictures are not stretched; FormResize scales them with their aspect ratio kept,
    // and they are centred in the room that is left.
    for (QLabel* l : {ui_->Image11, ui_->Image12, ui_->Image13}) {
        l->setScaledContents(false);
        l->setAlignment(Qt::AlignCenter);
    }
}

void TForm1::InitialLayout()
{
    // The boxes lie in the client area below the menu bar.
    ui_->LMDSimplePanel1->setGeometry(5, 5, 385, 230);
    ui_->LMDSimplePanel8->setGeometry(395, 5, 590, 230);
    // The measurements box starts 5 px below the patient box: 5 + 230 + 5 = 240.
    ui_->LMDSimplePanel16->move(5, ui_->LMDSimplePanel1->y() + ui_->LMDSimplePanel1->height() + 5);
    for (QFrame* row : {ui_->LMDSimplePanel6, ui_->LMDSimplePanel7})
        row->resize(row->width(), kRowHeight);
    for (QLabel* icon : {ui_->Image10, ui_->Image1, ui_->Image5})
        icon->resize(icon->height(), icon->height());
    ui_->LMDGroupBox1->move(5, 5);
    // Lowest usable height: the measurements box's header, the group boxes'
    // title, the seat box's button stack and a picture of at least 100 px.
    const int stack = 5 * kButtonHeight + 4 * kButtonSpacing;
    // With the measurements box at y 240 and stack = 5 * 24 + 4 * 4 = 136, this gives 240 + 32 + 5
    // + 24 + 100 + 10 + 136 + 20 = 567 px of client area; the menu bar's height is added below.
    const int minClient = ui_->LMDSimplePanel16->y() + kHeaderHeight + 5 + 24 + 100 + 10 + stack + 20;
    setMinimumSize(1000, minClient + ui_->ActionMainMenuBar1->sizeHint().height());
    // Qt bounds the resize by the minimum size just set, which gives a normal-state geometry
    // before the window is maximised.
    resize(100, 100);
    setWindowState(windowState() | Qt::WindowMaximized);
    FormResize();
}

void TForm1::ApplyStyle()
{
    // A vertical gradient from white at the top to the header colour at the bottom, used by the
    // three box headers.
    const QString gradient = QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, stop:1 %1);")
                                 .arg(Css(kHeaderBgr));
    QString css;
    css += QStringLiteral("#centralwidget { background: %1; }\n").arg(Css(kWindowBgr));
    css += QStringLiteral("#LMDSimplePanel1, #LMDSimplePanel8, #LMDSimplePanel16, #LMDSimplePanel6, #LMDSimplePanel7,"
                          " #LMDSimplePanel12, #LMDSimplePanel13, #GroupPanel { background: white; }\n");
    css += QStringLiteral("#LMDSimplePanel5 { background: %1; }\n").arg(Css(kInfoPanelBgr));
    css += QStringLiteral("#rkVistaPanel4, #rkVistaPanel1, #rkVistaPanel3 { %1 }\n").arg(gradient);
    css += QStringLiteral("#LMDLabel10, #LMDLabel12, #LMDLabel2 { font-weight: bold; font-size: 15px; }\n");
    css += QStringLiteral("#Patientname { font-weight: bold; color: %1; }\n").arg(Css(kPatientNameBgr));
    css += QStringLiteral("QGroupBox { font-weight: bold; }\n");
    css += QStringLiteral("QGroupBox QPushButton { font-weight: normal; }\n");
    // The sheet is set on the central widget, so its rules reach only widgets inside it; the menu
    // bar lies outside and gets its own sheet.
    ui_->centralwidget->setStyleSheet(css);
    ui_->ActionMainMenuBar1->setStyleSheet(QStringLiteral("QMenuBar { background: %1; }").arg(Css(kHeaderBgr)));
    // Links get their colour from the palette rather than the style sheet, so SetLinkColor can
    // switch it on hover; none of these labels is named in a colour rule above.
    for (QObject* o : linkClicks_.keys())
        if (auto* l = qobject_cast<QLabel*>(o)) {
            QFont f = l->font();
            f.setUnderline(true);
            l->setFont(f);
            SetLinkColor(l, false);
        }
    // Every tile counts as white until ApplyTiles sets the colour of each visible tile;
    // TileBackground reports these values.
    for (int k = 0; k < 4; ++k)
        tileColors_[std::size_t(k)] = Qt::white;
}

void TForm1::SetLinkColor(QLabel* link, bool hover)
{
    // Both the Active and Inactive groups are set so the colour stays when the window loses focus;
    // the Disabled group is left alone, so disabled links keep the style's disabled colour.
    QPalette p = link->palette();
    const QColor c = hover ? QColor(Qt::red) : QColor(Qt::blue);
    p.setColor(QPalette::Active, QPalette::WindowText, c);
    p.setColor(QPalette::Inactive, QPalette::WindowText, c);
    link->setPalette(p);
}

// ---- Layout -----------------------------------------------------------------

void TForm1::resizeEvent(QResizeEvent* event)
{
    // The base class handles the event first, then every child is laid out again for the new size.
    QMainWindow::resizeEvent(event);
    FormResize();
}

namespace {

// A launch button shows its whole caption: in a narrow box a long caption
// gets a smaller font instead of being cut off.
void FitCaption(QPushButton* button)
{
    // The font goes back to the inherited one first, so a button that has become wider again can
    // grow its caption again.
    button->setFont(QFont());  // the inherited font again
    int pixels = QFontInfo(button->font()).pixelSize();
    // Shrinks one pixel at a time down to 9 px; at 9 px the loop stops whether or not the caption
    // fits. QFontInfo gives the resolved pixel size even for a font set in points.
    while (button->sizeHint().width() > button->width() && pixels > 9) {
        QFont smaller = button->font();
        smaller.setPixelSize(--pixels);
        button->setFont(smaller);
    }
}

}  // namespace

void TForm1::FormResize()
{
    QWidget* client = ui_->centralwidget;
    const int cw = client->width();
    const int ch = client->height();

    // The three boxes.
    QFrame* patient = ui_->LMDSimplePanel1;
    QFrame* stored = ui_->LMDSimplePanel8;
    QFrame* measurements = ui_->LMDSimplePanel16;
    // The stored box takes the width right of the patient box, which needs 400 px (5 + 385 + 10);
    // with a client width of 1280 it gets 880, and it never drops below 100.
    stored->resize(std::max(cw - 400, 100), stored->height());
    // Fills the rest of the client area with 5 px margins, at least 100 x 100.
    measurements->resize(std::max(cw - 10, 100), std::max(ch - measurements->y() - 5, 100));

    // Patient box: header, info panel, the two rows at the bottom.
    ui_->rkVistaPanel4->setGeometry(0, 0, patient->width(), kHeaderHeight);
    ui_->LMDLabel10->setGeometry(kHeaderHeight + 6, 0, patient->width() - kHeaderHeight - 6, kHeaderHeight);
    ui_->Image1->setGeometry(4, 4, kHeaderHeight - 8, kHeaderHeight - 8);
    ui_->LMDSimplePanel7->setGeometry(0, patient->height() - kRowHeight, patient->width(), kRowHeight);
    ui_->LMDSimplePanel6->setGeometry(0, patient->height() - 2 * kRowHeight, patient->width(), kRowHeight);
    QFrame* info = ui_->LMDSimplePanel5;
    // The info panel fills the space between the header and the two rows at the bottom; with the
    // designer height of 230 it is 230 - 32 - 80 = 118 high.
    info->setGeometry(0, kHeaderHeight, patient->width(), patient->height() - kHeaderHeight - 2 * kRowHeight);
    ui_->LMDLabel1->setGeometry(8, 4, 80, 18);
    ui_->Image2->setGeometry(8, 22, 24, 24);
    QLabel* name = ui_->Patientname;
    name->setGeometry(40, 25, info->width() - 48, 18);
    // The three action links are centred at 1/4, 1/2 and 3/4 of the space below the name. Example:
    // info height 118 gives base 53 and free 65, so the centres are 69, 85 and 101 (integer
    // quarters of 16).
    const int free = info->height() - name->y() - name->height() - 10;
    const int base = name->y() + name->height() + 10;
    const auto place = [info](QLabel* l, int centre) {
        l->setGeometry(40, centre - 8, info->width() - 48, 16);
    };
    place(ui_->LMDLabel3, base + free / 4);
    place(ui_->LMDLabel4, base + free / 2);
    place(ui_->LMDLabel5, base + 3 * (free / 4));
    for (auto [row, icon, link] : {std::tuple{ui_->LMDSimplePanel6, ui_->Image3, ui_->LMDLabel6},
                                   std::tuple{ui_->LMDSimplePanel7, ui_->Image4, ui_->LMDLabel7}}) {
        icon->setGeometry(8, (row->height() - 24) / 2, 24, 24);
        // Centred on 20, half the 40 px row height, and placed right of the 24 px icon.
        link->setGeometry(30 + 8, 20 - link->height() / 2, row->width() - 46, link->height());
    }

    // Stored-measurements box: header, tile area and scroll panel.
    ui_->rkVistaPanel1->setGeometry(0, 0, stored->width(), kHeaderHeight);
    ui_->Image5->setGeometry(4, 4, kHeaderHeight - 8, kHeaderHeight - 8);
    ui_->LMDLabel12->setGeometry(kHeaderHeight + 6, 0, stored->width() - kHeaderHeight - 6, kHeaderHeight);
    const int areaHeight = stored->height() - kHeaderHeight;
    ui_->LMDSimplePanel13->setGeometry(stored->width() - kScrollPanelWidth, kHeaderHeight, kScrollPanelWidth,
                                       areaHeight);
    ui_->LMDScrollBar1->setGeometry(0, 0, kScrollPanelWidth, areaHeight);
    QFrame* area = ui_->LMDSimplePanel12;
    area->setGeometry(0, kHeaderHeight, stored->width() - kScrollPanelWidth, areaHeight);
    // Four equal rows; the remainder of the integer division stays empty at the bottom. Example:
    // box height 230 gives an area of 198 and tiles 49 high, with 2 px left over.
    const int tileHeight = area->height() / 4;
    for (int k = 0; k < 4; ++k) {
        const Tile& t = tiles_[std::size_t(k)];
        t.panel->setGeometry(0, k * tileHeight, area->width(), tileHeight);
        t.picture->setGeometry(8, tileHeight / 2 - 16, 32, 32);
        // Placed from the right: the remove button sits 6 px from the edge, the 210 px date label
        // is left of it, and the title gets what remains from x 48.
        t.remove->setGeometry(area->width() - 30 - 6, tileHeight / 2 - 15, 30, 30);
        const int dateWidth = 210;
        t.date->setGeometry(t.remove->x() - dateWidth - 8, tileHeight / 2 - 9, dateWidth, 18);
        t.title->setGeometry(40 + 8, tileHeight / 2 - 9, t.date->x() - 48 - 8, 18);
    }

    // Measurements box: header and the three group boxes.
    ui_->rkVistaPanel3->setGeometry(0, 0, measurements->width(), kHeaderHeight);
    ui_->Image10->setGeometry(4, 4, kHeaderHeight - 8, kHeaderHeight - 8);
    ui_->LMDLabel2->setGeometry(kHeaderHeight + 6, 0, measurements->width() - kHeaderHeight - 6, kHeaderHeight);
    QFrame* groups = ui_->GroupPanel;
    groups->setGeometry(0, kHeaderHeight, measurements->width(), measurements->height() - kHeaderHeight);
    // Three boxes with 5 px outer margins and 10 px gaps: 5 + w + 10 + w + 10 + w + 5 = 3w + 30.
    const int w = (groups->width() - 30) / 3;
    const int h = groups->height() - 10;
    ui_->LMDGroupBox1->setGeometry(5, 5, w, h);
    ui_->LMDGroupBox2->setGeometry(w + 15, 5, w, h);
    ui_->LMDGroupBox3->setGeometry(2 * w + 25, 5, w, h);
    const int stack = 5 * kButtonHeight + 4 * kButtonSpacing;
    const int e = stack + 20;
    const int titleHeight = 22;
    // The picture gets what is left after the title and the button stack plus 20 px, is capped at
    // 240 and is never negative. Example: h = 300 gives 300 - 22 - 156 = 122.
    const int pictureHeight = std::max(0, std::min(h - titleHeight - e, 240));
    const int buttonsTop = titleHeight + pictureHeight + 10;
    const std::array<std::pair<QGroupBox*, QLabel*>, 3> boxes{{{ui_->LMDGroupBox1, ui_->Image11},
                                                               {ui_->LMDGroupBox2, ui_->Image12},
                                                               {ui_->LMDGroupBox3, ui_->Image13}}};
    for (const auto& [box, picture] : boxes) {
        picture->setGeometry(10, titleHeight, box->width() - 20, pictureHeight);
        const int index = picture == ui_->Image11 ? pic::PlatformPicture
                          : picture == ui_->Image12 ? pic::DovranaPicture
                                                    : pic::SeatPicture;
        const QPixmap pm = LMDPNGImageList1.pixmap(index);
        // Scaled again from the list's pixmap on every resize, so repeated shrinking and growing
        // keeps its quality; with no height, the previous pixmap stays.
        if (!pm.isNull() && pictureHeight > 0)
            picture->setPixmap(pm.scaled(picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        int top = buttonsTop;
        // Only the box's direct child buttons are stacked, in their order as children, one button
        // height plus spacing apart, starting below the picture.
        for (QPushButton* b : box->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            b->setGeometry(10, top, box->width() - 20, kButtonHeight);
            FitCaption(b);
            top += kButtonHeight + kButtonSpacing;
        }
    }
}

// ---- Show and destroy -----------------------------------------------------

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // FormShow runs once, and only after FormCreate has succeeded.
    if (!shown_ && created_) {
        shown_ = true;
        FormShow();
    }
}

void TForm1::FormShow()
{
    // A database error while counting is shown through Guarded, and the reorg entry keeps its
    // visibility; a nonzero count makes the entry visible.
    Guarded([this] { SetReorgVisible(CountRecyclers(dm_)); });
    if (st_.ProgramSettings.CheckUpdate)
        CheckForUpdates(
            true, UpdateContext(),
            [this](UpdateCheckResult result) {
                // The close is queued with a zero timeout, so it happens from the event loop after
                // the update check's callback has returned.
                if (result == UpdateCheckResult::EndProgram)
                    QTimer::singleShot(0, this, &QWidget::close);
            },
            this);
}

void TForm1::FormDestroy()
{
    // Runs at most once, and only after a successful FormCreate; the settings are saved before the
    // streams are cleared and the devices shut down.
    if (!created_ || destroyed_)
        return;
    destroyed_ = true;
    SaveSettings(store_, st_);
    st_.ConditionList.clear();
    st_.ClearStreams();
    if (devices_)
        devices_->Shutdown();
}

// ---- Texts ------------------------------------------------------------------

void TForm1::ReloadStrRes()
{
    // Each table is fully overwritten by Assign, so a language with fewer texts leaves empty
    // strings instead of texts from the previous language.
    const LabelTexts t = LoadLabelTexts();
    LabelTables& l = st_.Labels;
    Assign(l.TypeNames100, t.typeNames100);
    Assign(l.TypeNames120, t.typeNames120);
    Assign(l.TypeNames150, t.typeNames150);
    Assign(l.RatingTexts, t.ratingTexts);
    Assign(l.SensorNames, t.sensorNames);
    Assign(l.ZoomNames, t.zoomNames);
    Assign(l.LatchNames, t.latchNames);
    Assign(l.BodySiteNames, t.bodySiteNames);
    Assign(l.IntakeTimeNames, t.intakeTimeNames);
}

void TForm1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi resets the designer texts, including the labels filled at run time, so
        // those are put back from view_ below.
        ui_->retranslateUi(this);
        ReloadStrRes();
        // The texts that follow the loaded patient, in the new language; the
        // tile titles follow at the next refresh.
        if (view_.hasPatient) {
            view_.rowLinkText = Str("Anderen Patient laden");
            // The patient's first name and name fill the two "%s" in that order.
            view_.listHeader = FillPercentS(Str("Gespeicherte Messungen von %s %s"), {view_.vorname, view_.name});
        } else {
            view_.rowLinkText = Str("Angelegten Patient laden");
            view_.listHeader = Str("Gespeicherte Messungen");
        }
        ui_->LMDLabel7->setText(view_.rowLinkText);
        ui_->LMDLabel12->setText(view_.listHeader);
        ui_->Patientname->setText(view_.patientName);
        for (int k = 0; k < 4; ++k) {
            const TileView& t = view_.tiles[std::size_t(k)];
            tiles_[std::size_t(k)].title->setText(t.title);
            tiles_[std::size_t(k)].date->setText(t.dateText);
        }
    }
    QMainWindow::changeEvent(event);
}

// ---- Patient and tiles ----------------------------------------------------

void TForm1::Ladepatient()
{
    Guarded([this] {
        // view_ is replaced only if loading succeeds; after a database error, Guarded shows the
        // message and the previous view stays on screen.
        view_ = t6::Ladepatient(dm_, st_, FilterOn());
        ApplyView();
    });
}

void TForm1::ApplyView()
{
    ui_->Patientname->setText(view_.patientName);
    actions_->SetPatientLoaded(view_.linksEnabled);
    ui_->LMDLabel3->setEnabled(actions_->IsEnabled(QStringLiteral("EditPatient")));
    ui_->LMDLabel4->setEnabled(actions_->IsEnabled(QStringLiteral("PrintPatient")));
    ui_->LMDLabel5->setEnabled(actions_->IsEnabled(QStringLiteral("ClosePatient")));
    ui_->LMDLabel7->setText(view_.rowLinkText);
    ui_->LMDLabel12->setText(view_.listHeader);
    ui_->LMDSimplePanel13->setVisible(view_.scrollVisible);
    // scrolling_ keeps these range and value changes from running LMDScrollBar1Scroll, which would
    // rebuild the tiles from MessHeaders; the tiles from view_ are applied at the end instead.
    scrolling_ = true;
    ui_->LMDScrollBar1->setValue(0);
    if (view_.scrollVisible) {
        ui_->LMDScrollBar1->setRange(0, view_.scrollMax);
        // One page step moves by the number of tiles on screen.
        ui_->LMDScrollBar1->setPageStep(kTileCount);
    }
    ui_->LMDScrollBar1->setValue(0);
    scrolling_ = false;
    ApplyTiles(view_.tiles);
}

void TForm1::ApplyTiles(const std::array<TileView, 4>& tiles)
{
    for (int k = 0; k < 4; ++k) {
        const TileView& v = tiles[std::size_t(k)];
        const Tile& t = tiles_[std::size_t(k)];
        // A hidden tile keeps its previous texts, and its entry in tileColors_ keeps its previous
        // colour.
        t.panel->setVisible(v.visible);
        if (!v.visible)
            continue;
        t.title->setText(v.title);
        t.date->setText(v.dateText);
        const QColor c = ColorFromBgr(v.color);
        tileColors_[std::size_t(k)] = c;
        // The selector names only the panel itself, so its labels and button do not pick up the
        // background rule.
        t.panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; }").arg(t.panel->objectName(), c.name()));
    }
}

int TForm1::ScrollPosition() const
{
    // The scroll bar's value counts only while the scroll panel is visible, so a value left from
    // an earlier patient is not used.
    return ui_->LMDSimplePanel13->isVisibleTo(const_cast<TForm1*>(this)) ? ui_->LMDScrollBar1->value() : 0;
}

QColor TForm1::TileBackground(int tile) const
{
    // Tiles are numbered 1 to 4, as their tags are; any other number gives an invalid QColor.
    return tile >= 1 && tile <= 4 ? tileColors_[std::size_t(tile - 1)] : QColor();
}

void TForm1::LMDScrollBar1Scroll(int position)
{
    // Skips value changes made by the code itself while scrolling_ is set.
    if (scrolling_)
        return;
    const int n = int(st_.MessHeaders.size());
    // If the clamped position differs, the bar is set back to it under scrolling_, so this handler
    // does not run again.
    const int p = ClampScrollPosition(position, n);
    if (p != position) {
        scrolling_ = true;
        ui_->LMDScrollBar1->setValue(p);
        scrolling_ = false;
    }
    // The new tiles are also stored in view_, so a later language change shows the rows that are
    // currently scrolled in.
    const std::array<TileView, 4> tiles = FillTiles(st_.MessHeaders, st_.Labels, p);
    for (int k = 0; k < 4; ++k)
        view_.tiles[std::size_t(k)] = tiles[std::size_t(k)];
    ApplyTiles(tiles);
}

void TForm1::LMDLabel17Click(int tag)
{
    // A negative index means no MessHeaders entry lies under this tag at the current scroll
    // position.
    const int i = TileEntry(ScrollPosition(), tag, int(st_.MessHeaders.size()));
    if (i < 0)
        return;
    const TMessHeader& e = st_.MessHeaders[std::size_t(i)];
    const TileClick action = TileClickAction(e);
    if (action == TileClick::Nothing)
        return;
    // The selection is set before either the external evaluation or the built-in one runs, since
    // both start from it.
    st_.SelectedMeasurement = e.Counter;
    st_.MeasurementType = e.Typ;
    if (action == TileClick::ExternalEval) {
        // The parameters exist only while the action runs and are cleared right after it.
        st_.ExternalEvalParams = ExternalEvalParamsFor(e.Counter);
        actions_->Execute(QStringLiteral("DSVG_Auswertung"));
        st_.ExternalEvalParams.clear();
        return;
    }
    QString name;
    // After a database error the name stays empty, and the measurement is still shown.
    Guarded([this, &name] { name = CurrentPatientName(dm_); });
    evaluation_->ShowMeasurement(name);
}

void TForm1::rkGlassButton17Click(int tag)
{
    const int i = TileEntry(ScrollPosition(), tag, int(st_.MessHeaders.size()));
    if (i < 0)
        return;
    bool deleted = false;
    // The row is read again by its Counter with the active filter, so the delete works on the
    // current database state rather than on the cached header.
    Guarded([this, i, &deleted] {
        st_.SelectedMeasurement = st_.MessHeaders[std::size_t(i)].Counter;
        ConditionList lines;
        lines.add(QStringLiteral("Counter = ?"), {st_.SelectedMeasurement});
        ApplyQuery(dm_.Messungen, FillSQLForMessungen(st_.FilterCriteria, FilterOn(), lines));
        dm_.Messungen.open();
        // The row is gone already (another workstation): nothing to do.
        if (dm_.Messungen.recordCount() != 1)
            return;
        // The question defaults to No; answering No returns from the lambda only, and deleted
        // stays false.
        if (!AskYesNoDefaultNo(Str("Messung wirklich löschen?")))
            return;
        dm_.Messungen.deleteRecord();
        dm_.CommitRetaining();
        // Headers are reloaded inside the guard; the screen is refreshed below only after a
        // completed delete.
        FillMessHeader(dm_, st_, FilterOn());
        deleted = true;
    });
    if (deleted)
        Ladepatient();
}

// Only fb::DatabaseError is caught and shown; any other exception passes on to the caller.
void TForm1::Guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
    }
}

// ---- Links and hover ------------------------------------------------------

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Enter || type == QEvent::Leave) {
        const bool enter = type == QEvent::Enter;
        for (const Tile& t : tiles_)
            if (watched == t.title || watched == t.picture) {
                t.picture->setPixmap(LMDPNGImageList1.pixmap(enter ? pic::TileHover : pic::Tile));
                SetLinkColor(t.title, enter);
                return false;
            }
        if (watched == ui_->LMDLabel6)
            ui_->Image3->setPixmap(LMDPNGImageList1.pixmap(enter ? pic::NewPatientHover : pic::NewPatient));
        else if (watched == ui_->LMDLabel7)
            ui_->Image4->setPixmap(LMDPNGImageList1.pixmap(enter ? pic::LoadPatientHover : pic::LoadPatient));
        // Every other registered label link changes colour on hover; the two row links also swap
        // their icons above.
        if (auto* l = qobject_cast<QLabel*>(watched); l && linkClicks_.contains(watched))
            SetLinkColor(l, enter);
        return false;
    }
    // A release on an enabled link runs its handler and consumes the event; a disabled link falls
    // through to the base class.
    if (type == QEvent::MouseButtonRelease && linkClicks_.contains(watched)) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->isEnabled()) {
            // value() returns a copy, so the handler runs even if it changes linkClicks_ during
            // the call.
            const auto handler = linkClicks_.value(watched);
            handler();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Actions ----------------------------------------------------------------

void TForm1::LMDLabel5Click() { ClosePatientExecute(); }
// Each of these runs the MainActions action of the same name, so menu, links and code share one
// handler.
void TForm1::ClosePatientExecute() { actions_->Execute(QStringLiteral("ClosePatient")); }
void TForm1::BeendenExecute() { actions_->Execute(QStringLiteral("Beenden")); }
void TForm1::Action11Execute() { actions_->Execute(QStringLiteral("Action11")); }
void TForm1::AnleitungExecute() { actions_->Execute(QStringLiteral("Anleitung")); }
void TForm1::DSVG_AuswertungExecute() { actions_->Execute(QStringLiteral("DSVG_Auswertung")); }
void TForm1::SpracheExecute(int tag) { actions_->SpracheExecute(tag); }

// ---- MainActionsHost and PatientWindowsHost -------------------------------

QString TForm1::PatientNameText() const { return ui_->Patientname->text(); }

// The link is disabled while the mouse may still be over it.
void TForm1::ResetCloseLinkColor() { SetLinkColor(ui_->LMDLabel5, false); }

// The patient methods do nothing, or return 0, before FormCreate has created windows_.
void TForm1::OeffnePatient()
{
    if (windows_)
        windows_->OeffnePatient();
}

int TForm1::NewPatient() { return windows_ ? windows_->NewPatient() : 0; }

int TForm1::EditPatient() { return windows_ ? windows_->EditPatient() : 0; }

void TForm1::PrintPatient()
{
    if (windows_)
        windows_->PrintPatient();
}

bool TForm1::PrintPatientAvailable() const { return windows_ && windows_->PrintAvailable(); }

void TForm1::CloseMainWindow() { close(); }

UpdateCheckContext TForm1::UpdateContext() const
{
    UpdateCheckContext context;
    context.baseAddress = updateAddress_;
    // Falls back to the data module's temp folder when no temp directory is set.
    context.tempDir = st_.TempDir.isEmpty() ? dm_.Folders().tempDir : st_.TempDir;
    const ProgramVersion v = OwnVersion();
    context.ownVersion = OwnVersionText(v.major, v.minor, v.release);
    // The lambda copies startForm_ as it is now and hides the start form only while its Tag is 0.
    context.closeSplash = [startForm = startForm_] {
        if (startForm && startForm->Tag() == 0)
            startForm->hide();
    };
    return context;
}

void TForm1::LanguageSwitched()
{
    // New texts change caption widths, so the layout and FitCaption run again.
    ReloadStrRes();
    FormResize();
}

void TForm1::ShowCurrentPatient()
{
    // Headers are reloaded under Guarded; Ladepatient then runs even after an error and shows what
    // it can load.
    Guarded([this] { FillMessHeader(dm_, st_, FilterOn()); });
    Ladepatient();
}

void TForm1::SwitchFilterOn()
{
    actions_->SetFilterChecked(false);
    actions_->Execute(QStringLiteral("DatenbankFilter"));
}

// ---- Device link and data module ------------------------------------------

QAction* TForm1::ActionByName(const QString& name) const
{
    // Searches all QAction children by object name and returns the first match, or null if there
    // is none.
    for (QAction* a : findChildren<QAction*>())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

// An action that was never set counts as enabled.
bool TForm1::ActionEnabled(const QString& name) const { return actionEnabled_.value(name, true); }

// The state is kept here for ActionEnabled and also passed on to the actions.
void TForm1::SetActionEnabled(const QString& name, bool enabled)
{
    actionEnabled_.insert(name, enabled);
    actions_->SetDeviceEnabled(name, enabled);
}

void TForm1::SetGroupBoxEnabled(const QString& name, bool enabled)
{
    // A name with no matching child is ignored.
    if (auto* box = findChild<QWidget*>(name))
        box->setEnabled(enabled);
}

void TForm1::StationOpenAttempted(const QString& hardwareText)
{
    if (startForm_)
        startForm_->StationOpenAttempted(hardwareText);
}

void TForm1::RepaintMainWindow() { update(); }

void TForm1::SetReorgVisible(bool visible) { actions_->SetVisible(QStringLiteral("reorg"), visible); }

void TForm1::SetDsvgAuswertungVisible(bool visible)
{
    actions_->SetVisible(QStringLiteral("DSVG_Auswertung"), visible);
}

std::unique_ptr<ServerWait> TForm1::ServerWaitBegins()
{
    // Device timers keep running meanwhile: they draw and read the devices
    // and never touch the database; the user's input waits for the window.
    return std::make_unique<ServerWaitShown>();
}

void TForm1::Reconnected()
{
    // The writer that connected again is still at work: the loaded patient
    // is shown again once it is done (and no call of it runs aside).
    dm_.WhenNotCallingServer(this, [this] { ShowCurrentPatient(); });
}

}  // namespace t6
