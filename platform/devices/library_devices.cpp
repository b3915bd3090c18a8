#include "platform/devices/library_devices.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

#include "platform/common/messages.h"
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
    return QCoreApplication::translate("DeviceLibrary", "Die Gerätebibliothek \"%1\" kann nicht geladen werden: %2")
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

// The library writes into a receive buffer of the full size (its 16-bit
// count can never reach past it); the caller gets at most `length` bytes of
// it. A count beyond the caller's buffer is held to it and named once.
class ReceiveBuffer {
public:
    explicit ReceiveBuffer(QString file)
        : file_(std::move(file))
        , bytes_(kReceiveBufferSize)
    {
    }

    void Read(TremoraGetValues fn, int dev, std::uint8_t* buffer, std::size_t length, std::uint16_t& count)
    {
        std::uint8_t* target = bytes_.data();
        std::uint16_t reported = 0;
        fn(dev, &target, &reported);
        const std::size_t room = buffer ? length : 0;
        const std::size_t n = std::min<std::size_t>(reported, room);
        if (n < reported)
            ReportOverflow(reported, room);
        if (n > 0)
            std::memcpy(buffer, bytes_.data(), n);
        count = static_cast<std::uint16_t>(n);
    }

private:
    void ReportOverflow(std::size_t reported, std::size_t room)
    {
        if (reported_)
            return;
        reported_ = true;
        const QString text = QCoreApplication::translate("DeviceLibrary",
            "Die Gerätebibliothek \"%1\" meldet %2 Byte Messdaten, der Empfangspuffer fasst aber nur %3 Byte. "
            "Was darüber hinausgeht, wird verworfen.")
                                 .arg(file_)
                                 .arg(reported)
                                 .arg(room);
        qWarning("%s", qPrintable(text));
        // Shown once the running timer tick has returned: a message box
        // opened inside the read would let further ticks run into the
        // buffer that this one is still reading.
        QTimer::singleShot(0, [text] { ShowMessage(MessageKind::Warning, text); });
    }

    QString file_;
    std::vector<std::uint8_t> bytes_;
    bool reported_ = false;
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
    LoadedLibrary(std::unique_ptr<DeviceLibraryHandle> handle, std::vector<void*> ops)
        : handle_(std::move(handle))
        , ops_(std::move(ops))
        , receive_(handle_->File())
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
    using LoadedLibrary::LoadedLibrary;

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
    }
    void GetChannels(int dev, std::uint8_t& radioCount, std::uint8_t& wiredCount, std::array<std::uint8_t, 4>& battery,
        std::array<std::uint8_t, 4>& rssi, DeviceTextTable& table1, DeviceTextTable& table2,
        DeviceTextTable& table3) override
    {
        const ChannelReport r = ReadChannels(Op<TremoraGetChannels>(kGetChannels), dev);
        radioCount = r.countA;
        wiredCount = r.countB;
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
    void StartMeasurement(int dev) override { Op<TremoraStartMeasurement>(kStartMeasurement)(dev); }
    void GetValues(int dev, std::uint8_t* buffer, std::size_t length, std::uint16_t& count) override
    {
        Receive().Read(Op<TremoraGetValues>(kGetValues), dev, buffer, length, count);
    }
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
    using LoadedLibrary::LoadedLibrary;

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
        battery = r.battery[0];
        rssi = r.signal[0];
        r.CopyTables(table1, table2, table3);
    }
    void SetOptions(int dev, int channel, int b, int c) override
    {
        Op<TremoraSetOptions>(sSetOptions)(dev, channel, b, c);
    }
    void StartMeasurement(int dev) override { Op<TremoraStartMeasurement>(sStartMeasurement)(dev); }
    void GetValues(int dev, std::uint8_t* buffer, std::size_t length, std::uint16_t& count) override
    {
        Receive().Read(Op<TremoraGetValues>(sGetValues), dev, buffer, length, count);
    }
    void SlaveGotoSleep(int dev, int sensor) override { Op<TremoraSlaveGotoSleep>(sSlaveGotoSleep)(dev, sensor); }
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
template <typename Adapter> std::unique_ptr<Adapter> Load(const QString& file, const QStringList& names, QString& error)
{
    std::vector<void*> ops;
    auto handle = OpenLibrary(file, names, ops, error);
    return handle ? std::make_unique<Adapter>(std::move(handle), std::move(ops)) : nullptr;
}

} // namespace

LoadedKabrix LoadKabrixLibrary(const QString& file)
{
    LoadedKabrix result;
    result.kabrix = Load<LibraryKabrix>(file, KabrixOperationNames(), result.error);
    return result;
}

LoadedSendrix LoadSendrixLibrary(const QString& file)
{
    LoadedSendrix result;
    result.sendrix = Load<LibrarySendrix>(file, SendrixOperationNames(), result.error);
    return result;
}

} // namespace t6
