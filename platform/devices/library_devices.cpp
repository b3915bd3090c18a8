#include "platform/devices/library_devices.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

#include "platform/common/messages.h"
#include "platform/common/tick_count.h"
#include "platform/devices/sample_block.h"
#include "platform/devices/tremora_device_library.h"

namespace t6 {

class DeviceLibraryHandle {
public:
    DeviceLibraryHandle(void* handle, QString file)
        : handle_(handle)
        , file_(std::move(file))
    {
    }
    ~DeviceLibraryHandle() { dlclose(handle_); }
    DeviceLibraryHandle(const DeviceLibraryHandle&) = delete;
    DeviceLibraryHandle& operator=(const DeviceLibraryHandle&) = delete;

    void* Symbol(const QString& name) const { return dlsym(handle_, name.toLatin1().constData()); }
    const QString& File() const { return file_; }

private:
    void* handle_;
    QString file_;
};

namespace {

// The first bytes of an ELF file: magic, class, byte order, ..., machine.
constexpr qint64 kElfHeadLength = 20;

QByteArray ElfHead(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(kElfHeadLength);
}

// The reason a present file did not load, in the practice's words: no shared
// library at all, one built for another processor, or the loader's own text.
QString WhyNotLoadable(const QString& path, const QString& loaderText)
{
    const QByteArray head = ElfHead(path);
    if (head.size() < kElfHeadLength
        || !head.startsWith("\x7f"
                            "ELF"))
        return QCoreApplication::translate("DeviceLibrary",
            "Die Gerätebibliothek \"%1\" kann nicht geladen werden: die Datei ist keine Programmbibliothek.")
            .arg(path);
    // Class, byte order and machine as this program's own.
    const QByteArray own = ElfHead(QStringLiteral("/proc/self/exe"));
    if (own.size() == kElfHeadLength && (head[4] != own[4] || head[5] != own[5] || head.mid(18, 2) != own.mid(18, 2)))
        return QCoreApplication::translate("DeviceLibrary",
            "Die Gerätebibliothek \"%1\" kann nicht geladen werden: sie ist für einen anderen Prozessor gebaut.")
            .arg(path);
    // A library it needs is missing, or it needs a name that no loaded
    // library has: said in German, with the name the loader gave.
    static const QRegularExpression missingLibrary(QStringLiteral("^(?:.*: )?([^:]+): cannot open shared object file"));
    static const QRegularExpression missingName(QStringLiteral("undefined symbol: (\\S+)"));
    if (const QRegularExpressionMatch m = missingLibrary.match(loaderText); m.hasMatch())
        return QCoreApplication::translate("DeviceLibrary",
            "Die Gerätebibliothek \"%1\" kann nicht geladen werden: sie braucht die Programmbibliothek \"%2\", "
            "die auf diesem Rechner nicht gefunden wird.")
            .arg(path, m.captured(1).trimmed());
    if (const QRegularExpressionMatch m = missingName.match(loaderText); m.hasMatch())
        return QCoreApplication::translate("DeviceLibrary",
            "Die Gerätebibliothek \"%1\" kann nicht geladen werden: sie braucht die Funktion \"%2\", die keine "
            "der Programmbibliotheken dieses Rechners anbietet.")
            .arg(path, m.captured(1));
    return QCoreApplication::translate("DeviceLibrary",
        "Die Gerätebibliothek \"%1\" kann nicht geladen werden (Meldung des Systems: %2).")
        .arg(path, loaderText);
}

// Opens the file and looks up every name; on success `symbols` holds one
// address per name, in order.
std::unique_ptr<DeviceLibraryHandle> OpenLibrary(
    const QString& file, const QStringList& names, std::vector<void*>& symbols, QString& error)
{
    const QFileInfo info(file);
    const QString path = info.absoluteFilePath();
    if (!info.exists()) {
        error = QCoreApplication::translate("DeviceLibrary", "Die Gerätebibliothek \"%1\" ist nicht vorhanden.")
                    .arg(path);
        return nullptr;
    }
    // A fresh handle of its own: the two libraries export the same names,
    // which must never resolve into each other.
    dlerror();
    void* raw = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!raw) {
        const char* why = dlerror();
        error = WhyNotLoadable(path, QString::fromLocal8Bit(why ? why : ""));
        return nullptr;
    }
    auto handle = std::make_unique<DeviceLibraryHandle>(raw, path);
    // The interface version the library was built against, where it marks
    // it (read as data, nothing of the library runs for it).
    if (const void* mark = handle->Symbol(QStringLiteral(TREMORA_VERSION_SYMBOL))) {
        std::int32_t version = 0;
        std::memcpy(&version, mark, sizeof version);
        if (version < 1 || version > TREMORA_DEVICE_LIBRARY_VERSION) {
            error = QCoreApplication::translate("DeviceLibrary",
                "Die Gerätebibliothek \"%1\" wurde für die Fassung %2 der Geräteschnittstelle gebaut; dieses Programm "
                "kennt die Fassungen 1 bis %3. Bitte eine passende Fassung der Bibliothek oder des Programms "
                "einspielen.")
                        .arg(path)
                        .arg(version)
                        .arg(TREMORA_DEVICE_LIBRARY_VERSION);
            return nullptr;
        }
    }
    QStringList missing;
    symbols.clear();
    for (const QString& name : names) {
        void* s = handle->Symbol(name);
        if (!s)
            missing << name;
        symbols.push_back(s);
    }
    if (!missing.isEmpty()) {
        error = (missing.size() == 1 ? QCoreApplication::translate(
                     "DeviceLibrary", "In der Gerätebibliothek \"%1\" fehlt die Funktion \"%2\".")
                                     : QCoreApplication::translate("DeviceLibrary",
                                         "In der Gerätebibliothek \"%1\" fehlen die Funktionen \"%2\"."))
                    .arg(path, missing.join(QStringLiteral("\", \"")));
        return nullptr;
    }
    return handle;
}

template <typename F> F As(void* symbol)
{
    return reinterpret_cast<F>(symbol);
}

void CopyTable(const TremoraDeviceTextTable& from, DeviceTextTable& to)
{
    for (std::size_t i = 0; i < to.size(); ++i)
        std::memcpy(to[i].data(), from[i], kDeviceTextLength);
}

void CopyFirmware(TremoraGetFWBasis fn, int dev, std::uint8_t* text, std::size_t length)
{
    char firmware[TREMORA_DEVICE_TEXT_LENGTH] = {};
    fn(dev, firmware);
    if (text)
        std::memcpy(text, firmware, std::min<std::size_t>(length, sizeof firmware));
}

// What a library's sensors can have sampled since its StartMeasurement: at
// the nominal rate, per sensor, with room for a slower clock on our side and
// for the poll's jitter. A block costs at least one sample, so blocks with
// no sample cannot flood a trial either. What is not spent carries over for
// a few seconds (a library may hand a backlog over in several calls).
class SampleBudget {
public:
    void Start(std::uint32_t now, int rateHz, int sensors, int maxPerBlock)
    {
        last_ = now;
        perMs_ = kTolerance * rateHz * sensors / 1000.0;
        cap_ = kCarrySeconds * rateHz * sensors + 2.0 * sensors * maxPerBlock;
        // The first poll may come a little after the start.
        left_ = rateHz * sensors / 4.0 + 2.0 * sensors * maxPerBlock;
    }
    void Accrue(std::uint32_t now)
    {
        left_ = std::min(cap_, left_ + static_cast<std::uint32_t>(now - last_) * perMs_);
        last_ = now;
    }
    bool Spend(int samples)
    {
        if (samples > left_)
            return false;
        left_ -= samples;
        return true;
    }

private:
    static constexpr double kTolerance = 1.5;
    static constexpr double kCarrySeconds = 5.0;
    std::uint32_t last_ = 0;
    double perMs_ = 0;
    double cap_ = 0;
    double left_ = 0;
};

// The buffer a library's GetValues writes into: the full receive size (its
// 16-bit count cannot reach past it), cleared before every call, so that
// nothing of an earlier call can pass for new data. The reported count is
// checked before a byte reaches the caller: a piece shorter than a block,
// blocks still all zero at the end (not written by the library) and blocks
// beyond what the library's sensors can have sampled are dropped, and each
// kind of fault is named once.
class ReceiveBuffer {
public:
    // maxPerBlock: most samples in one of the library's blocks.
    ReceiveBuffer(QString file, int maxPerBlock)
        : file_(std::move(file))
        , bytes_(kReceiveBufferSize)
        , maxPerBlock_(maxPerBlock)
    {
    }

    // The device starts sampling at `rateHz` with `sensors` sensors (or
    // channels).
    void Start(int dev, int rateHz, int sensors)
    {
        Budget(dev).Start(TickCount(), std::max(rateHz, 1), std::clamp(sensors, 1, 4), maxPerBlock_);
    }

    void Read(TremoraGetValues fn, int dev, std::uint8_t* buffer, std::size_t length, std::uint16_t& count)
    {
        count = 0;
        std::fill(bytes_.begin(), bytes_.end(), std::uint8_t { 0 });
        std::uint8_t* target = bytes_.data();
        std::uint16_t reported = 0;
        fn(dev, &target, &reported);
        if (reported == 0)
            return;
        const std::size_t reportedBlocks = reported / kSampleBlockSize;
        std::size_t blocks = reportedBlocks;
        while (blocks > 0 && Unwritten(blocks - 1))
            --blocks;
        SampleBudget& budget = Budget(dev);
        budget.Accrue(TickCount());
        std::size_t taken = 0;
        while (taken < blocks && budget.Spend(std::clamp<int>(bytes_[taken * kSampleBlockSize + 5], 1, maxPerBlock_)))
            ++taken;
        if (taken == reportedBlocks && reported % kSampleBlockSize != 0)
            Report(partialReported_,
                QCoreApplication::translate("DeviceLibrary",
                    "Die Gerätebibliothek \"%1\" meldet %2 Byte Messdaten; das sind keine ganzen Messblöcke zu %3 "
                    "Byte. Der Rest wird verworfen.")
                    .arg(file_)
                    .arg(reported)
                    .arg(kSampleBlockSize));
        if (taken < reportedBlocks)
            Report(overstatedReported_,
                QCoreApplication::translate("DeviceLibrary",
                    "Die Gerätebibliothek \"%1\" meldet %2 Byte Messdaten, mehr als sie seit dem letzten Abruf "
                    "geschrieben oder gemessen haben kann. Nur die glaubhaften Messblöcke werden übernommen.")
                    .arg(file_)
                    .arg(reported));
        const std::size_t n = buffer ? std::min(taken * kSampleBlockSize, length / kSampleBlockSize * kSampleBlockSize) : 0;
        if (n > 0)
            std::memcpy(buffer, bytes_.data(), n);
        count = static_cast<std::uint16_t>(n);
    }

private:
    bool Unwritten(std::size_t block) const
    {
        const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(block * kSampleBlockSize);
        return std::all_of(first, first + kSampleBlockSize, [](std::uint8_t b) { return b == 0; });
    }

    SampleBudget& Budget(int dev) { return budgets_[static_cast<std::size_t>(dev) & 3]; }

    void Report(bool& reported, const QString& text)
    {
        if (reported)
            return;
        reported = true;
        qWarning("%s", qPrintable(text));
        // Shown once the running timer tick has returned: a message box
        // opened inside the read would let further ticks run into the
        // buffer that this one is still reading.
        QTimer::singleShot(0, [text] { ShowMessage(MessageKind::Warning, text); });
    }

    QString file_;
    std::vector<std::uint8_t> bytes_;
    std::array<SampleBudget, 4> budgets_ {};
    int maxPerBlock_;
    bool partialReported_ = false;
    bool overstatedReported_ = false;
};

// What a channel report of either library hands back. Battery and signal
// have room for four bytes even from a radio module, in case a library
// fills them as the base station does.
struct ChannelReport {
    std::uint8_t countA = 0;
    std::uint8_t countB = 0;
    std::uint8_t battery[4] = {};
    std::uint8_t signal[4] = {};
    TremoraDeviceTextTable tables[3] = {};

    void CopyTables(DeviceTextTable& t1, DeviceTextTable& t2, DeviceTextTable& t3) const
    {
        CopyTable(tables[0], t1);
        CopyTable(tables[1], t2);
        CopyTable(tables[2], t3);
    }
};

ChannelReport ReadChannels(TremoraGetChannels fn, int dev)
{
    ChannelReport r;
    fn(dev, &r.countA, &r.countB, r.battery, r.signal, r.tables[0], r.tables[1], r.tables[2]);
    return r;
}

// One loaded library: its handle, its operations in the order of their
// names and its receive buffer.
class LoadedLibrary {
public:
    LoadedLibrary(std::unique_ptr<DeviceLibraryHandle> handle, std::vector<void*> ops, int maxPerBlock)
        : handle_(std::move(handle))
        , ops_(std::move(ops))
        , receive_(handle_->File(), maxPerBlock)
    {
    }

protected:
    template <typename F> F Op(int index) const { return As<F>(ops_[static_cast<std::size_t>(index)]); }
    ReceiveBuffer& Receive() { return receive_; }

private:
    std::unique_ptr<DeviceLibraryHandle> handle_;
    std::vector<void*> ops_;
    ReceiveBuffer receive_;
};

enum KabrixOp {
    kGetDeviceCount,
    kOpenDevice,
    kSetBaudRate,
    kCloseDevice,
    kOpenDeviceEx,
    kStopMeasurement,
    kGetFWBasis,
    kGetDeviceCountRepeat,
    kSetOptions,
    kGetChannels,
    kGetIN_PORT,
    kStartMeasurement,
    kGetValues,
};

class LibraryKabrix : public Kabrix, private LoadedLibrary {
public:
    LibraryKabrix(std::unique_ptr<DeviceLibraryHandle> handle, std::vector<void*> ops)
        : LoadedLibrary(std::move(handle), std::move(ops), kMaxCountUsb)
    {
    }

    int GetDeviceCount() override { return Op<TremoraGetDeviceCount>(kGetDeviceCount)(); }
    int OpenDevice(int dev) override { return Op<TremoraOpenDevice>(kOpenDevice)(dev); }
    void SetBaudRate(int dev, int baudIndex) override { Op<TremoraSetBaudRate>(kSetBaudRate)(dev, baudIndex); }
    void CloseDevice(int dev) override { Op<TremoraCloseDevice>(kCloseDevice)(dev); }
    int OpenDeviceEx(int dev, int baudIndex) override { return Op<TremoraOpenDeviceEx>(kOpenDeviceEx)(dev, baudIndex); }
    void StopMeasurement(int dev) override { Op<TremoraStopMeasurement>(kStopMeasurement)(dev); }
    void GetFWBasis(int dev, std::uint8_t* text, std::size_t length) override
    {
        CopyFirmware(Op<TremoraGetFWBasis>(kGetFWBasis), dev, text, length);
    }
    int GetDeviceCountRepeat() override { return Op<TremoraGetDeviceCountRepeat>(kGetDeviceCountRepeat)(); }
    void SetOptions(int dev, int rateIndex, int b, int c) override
    {
        Op<TremoraSetOptions>(kSetOptions)(dev, rateIndex, b, c);
        rateHz_ = SampleRateForIndex(rateIndex);
    }
    void GetChannels(int dev, std::uint8_t& radioCount, std::uint8_t& wiredCount, std::array<std::uint8_t, 4>& battery,
        std::array<std::uint8_t, 4>& rssi, DeviceTextTable& table1, DeviceTextTable& table2,
        DeviceTextTable& table3) override
    {
        const ChannelReport r = ReadChannels(Op<TremoraGetChannels>(kGetChannels), dev);
        radioCount = r.countA;
        wiredCount = r.countB;
        sensors_ = r.countA + r.countB;
        std::copy(std::begin(r.battery), std::end(r.battery), battery.begin());
        std::copy(std::begin(r.signal), std::end(r.signal), rssi.begin());
        r.CopyTables(table1, table2, table3);
    }
    void GetIN_PORT(int dev, std::uint8_t& flags) override
    {
        std::uint8_t f = 0;
        Op<TremoraGetIN_PORT>(kGetIN_PORT)(dev, &f);
        flags = f;
    }
    void StartMeasurement(int dev) override
    {
        Op<TremoraStartMeasurement>(kStartMeasurement)(dev);
        Receive().Start(dev, rateHz_, sensors_);
    }
    void GetValues(int dev, std::uint8_t* buffer, std::size_t length, std::uint16_t& count) override
    {
        Receive().Read(Op<TremoraGetValues>(kGetValues), dev, buffer, length, count);
    }

private:
    // The rate of the last SetOptions and the sensors of the last channel
    // report (all four until one came).
    int rateHz_ = SampleRateForIndex(kDefaultSampleRateIndex);
    int sensors_ = 4;
};

enum SendrixOp {
    sGetDeviceCount,
    sOpenDevice,
    sCloseDevice,
    sGetDeviceSerial,
    sGetFWBasis,
    sStopMeasurement,
    sGetChannels,
    sSetOptions,
    sStartMeasurement,
    sGetValues,
    sSlaveGotoSleep,
};

// Longest serial text read from the library's pointer.
constexpr std::size_t kMaxSerialLength = 64;

class LibrarySendrix : public Sendrix, private LoadedLibrary {
public:
    // radioRateHz: the programs' rate, at which the modules sample.
    LibrarySendrix(std::unique_ptr<DeviceLibraryHandle> handle, std::vector<void*> ops, int radioRateHz)
        : LoadedLibrary(std::move(handle), std::move(ops), kMaxCountRadio)
        , rateHz_(radioRateHz)
    {
        channels_.fill(4);
    }

    int GetDeviceCount() override { return Op<TremoraGetDeviceCount>(sGetDeviceCount)(); }
    int OpenDevice(int dev) override { return Op<TremoraOpenDevice>(sOpenDevice)(dev); }
    void CloseDevice(int dev) override { Op<TremoraCloseDevice>(sCloseDevice)(dev); }
    void GetDeviceSerial(int dev, char* serial, std::size_t length, std::uint32_t& chipId) override
    {
        const char* text = nullptr;
        std::uint32_t chip = 0;
        Op<TremoraGetDeviceSerial>(sGetDeviceSerial)(dev, &text, &chip);
        chipId = chip;
        if (!serial || length == 0)
            return;
        const std::size_t n = text ? strnlen(text, std::min(length, kMaxSerialLength)) : 0;
        std::memcpy(serial, text ? text : "", n);
        if (n < length)
            serial[n] = '\0';
    }
    void GetFWBasis(int dev, std::uint8_t* text, std::size_t length) override
    {
        CopyFirmware(Op<TremoraGetFWBasis>(sGetFWBasis), dev, text, length);
    }
    void StopMeasurement(int dev) override { Op<TremoraStopMeasurement>(sStopMeasurement)(dev); }
    void GetChannels(int dev, std::uint8_t& channelCount, std::uint8_t& countB, std::uint8_t& battery,
        std::uint8_t& rssi, DeviceTextTable& table1, DeviceTextTable& table2, DeviceTextTable& table3) override
    {
        const ChannelReport r = ReadChannels(Op<TremoraGetChannels>(sGetChannels), dev);
        channelCount = r.countA;
        countB = r.countB;
        if (dev >= 0 && dev < 4)
            channels_[static_cast<std::size_t>(dev)] = r.countA;
        battery = r.battery[0];
        rssi = r.signal[0];
        r.CopyTables(table1, table2, table3);
    }
    void SetOptions(int dev, int channel, int b, int c) override
    {
        Op<TremoraSetOptions>(sSetOptions)(dev, channel, b, c);
    }
    void StartMeasurement(int dev) override
    {
        Op<TremoraStartMeasurement>(sStartMeasurement)(dev);
        Receive().Start(dev, rateHz_, dev >= 0 && dev < 4 ? channels_[static_cast<std::size_t>(dev)] : 4);
    }
    void GetValues(int dev, std::uint8_t* buffer, std::size_t length, std::uint16_t& count) override
    {
        Receive().Read(Op<TremoraGetValues>(sGetValues), dev, buffer, length, count);
    }
    void SlaveGotoSleep(int dev, int sensor) override { Op<TremoraSlaveGotoSleep>(sSlaveGotoSleep)(dev, sensor); }

private:
    int rateHz_;
    // Channels of each module's last channel report (four until one came).
    std::array<int, 4> channels_ {};
};

} // namespace

const QStringList& KabrixOperationNames()
{
    // In the order of KabrixOp.
    static const QStringList names { QStringLiteral("GetDeviceCount"), QStringLiteral("OpenDevice"),
        QStringLiteral("SetBaudRate"), QStringLiteral("CloseDevice"), QStringLiteral("OpenDeviceEx"),
        QStringLiteral("StopMeasurement"), QStringLiteral("GetFWBasis"), QStringLiteral("GetDeviceCountRepeat"),
        QStringLiteral("SetOptions"), QStringLiteral("GetChannels"), QStringLiteral("GetIN_PORT"),
        QStringLiteral("StartMeasurement"), QStringLiteral("GetValues") };
    return names;
}

const QStringList& SendrixOperationNames()
{
    // In the order of SendrixOp.
    static const QStringList names { QStringLiteral("GetDeviceCount"), QStringLiteral("OpenDevice"),
        QStringLiteral("CloseDevice"), QStringLiteral("GetDeviceSerial"), QStringLiteral("GetFWBasis"),
        QStringLiteral("StopMeasurement"), QStringLiteral("GetChannels"), QStringLiteral("SetOptions"),
        QStringLiteral("StartMeasurement"), QStringLiteral("GetValues"), QStringLiteral("SlaveGotoSleep") };
    return names;
}

namespace {

// The adapter over the library in `file`, or null with the reason.
template <typename Adapter, typename... Args>
std::unique_ptr<Adapter> Load(const QString& file, const QStringList& names, QString& error, Args... args)
{
    std::vector<void*> ops;
    auto handle = OpenLibrary(file, names, ops, error);
    return handle ? std::make_unique<Adapter>(std::move(handle), std::move(ops), args...) : nullptr;
}

} // namespace

LoadedKabrix LoadKabrixLibrary(const QString& file)
{
    LoadedKabrix result;
    result.kabrix = Load<LibraryKabrix>(file, KabrixOperationNames(), result.error);
    return result;
}

LoadedSendrix LoadSendrixLibrary(const QString& file, int sampleRateIndex)
{
    LoadedSendrix result;
    result.sendrix = Load<LibrarySendrix>(file, SendrixOperationNames(), result.error, SampleRateForIndex(sampleRateIndex));
    return result;
}

} // namespace t6
