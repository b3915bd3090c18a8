#include "platform/devices/library_devices.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

#include "platform/devices/library_watch.h"
#include "platform/devices/sample_block.h"
#include "platform/devices/tremora_device_library.h"
#include "platform/devices/version_mark.h"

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
            "Die Gerätebibliothek „%1“ kann nicht geladen werden: die Datei ist keine Programmbibliothek.")
            .arg(path);
    // Class, byte order and machine as this program's own.
    const QByteArray own = ElfHead(QStringLiteral("/proc/self/exe"));
    if (own.size() == kElfHeadLength && (head[4] != own[4] || head[5] != own[5] || head.mid(18, 2) != own.mid(18, 2)))
        return QCoreApplication::translate("DeviceLibrary",
            "Die Gerätebibliothek „%1“ kann nicht geladen werden: sie ist für einen anderen Prozessor gebaut.")
            .arg(path);
    // A library it needs is missing, or it needs a name that no loaded
    // library has: said in German, with the name the loader gave.
    static const QRegularExpression missingLibrary(QStringLiteral("^(?:.*: )?([^:]+): cannot open shared object file"));
    static const QRegularExpression missingName(QStringLiteral("undefined symbol: (\\S+)"));
    if (const QRegularExpressionMatch m = missingLibrary.match(loaderText); m.hasMatch())
        return QCoreApplication::translate("DeviceLibrary",
            "Die Gerätebibliothek „%1“ kann nicht geladen werden: sie braucht die Programmbibliothek „%2“, "
            "die auf diesem Rechner nicht gefunden wird.")
            .arg(path, m.captured(1).trimmed());
    if (const QRegularExpressionMatch m = missingName.match(loaderText); m.hasMatch())
        return QCoreApplication::translate("DeviceLibrary",
            "Die Gerätebibliothek „%1“ kann nicht geladen werden: sie braucht die Funktion „%2“, die keine "
            "der Programmbibliotheken dieses Rechners anbietet.")
            .arg(path, m.captured(1));
    return QCoreApplication::translate("DeviceLibrary",
        "Die Gerätebibliothek „%1“ kann nicht geladen werden (Meldung des Systems: %2).")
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
        error = QCoreApplication::translate("DeviceLibrary", "Die Gerätebibliothek „%1“ ist nicht vorhanden.")
                    .arg(path);
        return nullptr;
    }
    // The interface version the library was built against, read from its
    // file: a library of a later version is refused before it is loaded,
    // so none of its code (its constructors included) runs. A library
    // without a mark is one of version 1.
    const VersionMark mark = ReadVersionMark(path, TREMORA_VERSION_SYMBOL);
    std::int32_t version = mark.kind == VersionMark::Kind::Absent ? 1 : mark.version;
    const auto refuseVersion = [&] {
        error = QCoreApplication::translate("DeviceLibrary",
            "Die Gerätebibliothek „%1“ wurde für die Fassung %2 der Geräteschnittstelle gebaut; dieses Programm "
            "kennt die Fassungen 1 bis %3. Bitte eine passende Fassung der Bibliothek oder des Programms "
            "einspielen.")
                    .arg(path)
                    .arg(version)
                    .arg(TREMORA_DEVICE_LIBRARY_VERSION);
    };
    if (mark.kind != VersionMark::Kind::Unreadable && (version < 1 || version > TREMORA_DEVICE_LIBRARY_VERSION)) {
        refuseVersion();
        return nullptr;
    }
    // A fresh handle of its own: the two libraries export the same names,
    // which must never resolve into each other. Loading runs the library's
    // constructors.
    dlerror();
    void* raw = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!raw) {
        const char* why = dlerror();
        error = WhyNotLoadable(path, QString::fromLocal8Bit(why ? why : ""));
        return nullptr;
    }
    auto handle = std::make_unique<DeviceLibraryHandle>(raw, path);
    // A file whose mark could not be read beforehand (a library without a
    // section table) is checked once loaded: its constructors have run by
    // then, and it is unloaded again when its version does not fit.
    if (mark.kind == VersionMark::Kind::Unreadable) {
        if (const void* loadedMark = handle->Symbol(QStringLiteral(TREMORA_VERSION_SYMBOL))) {
            std::memcpy(&version, loadedMark, sizeof version);
            if (version < 1 || version > TREMORA_DEVICE_LIBRARY_VERSION) {
                refuseVersion();
                return nullptr;
            }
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
                     "DeviceLibrary", "In der Gerätebibliothek „%1“ fehlt die Funktion „%2“.")
                                     : QCoreApplication::translate("DeviceLibrary",
                                         "In der Gerätebibliothek „%1“ fehlen die Funktionen „%2“."))
                    .arg(path, missing.join(QStringLiteral("“, „")));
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

void CopyFirmware(const char (&firmware)[TREMORA_DEVICE_TEXT_LENGTH], std::uint8_t* text, std::size_t length)
{
    if (text)
        std::memcpy(text, firmware, std::min<std::size_t>(length, sizeof firmware));
}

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

// One loaded library: its handle, its operations in the order of their
// names and its watch, through which every call runs.
class LoadedLibrary {
public:
    LoadedLibrary(std::unique_ptr<DeviceLibraryHandle> handle, std::vector<void*> ops, LibraryWording wording,
        int maxPerBlock)
        : handle_(std::move(handle))
        , ops_(std::move(ops))
        , watch_(handle_->File(), std::move(wording), maxPerBlock)
    {
    }

protected:
    // Calls operation `index` (of type F) with `args`, timed.
    template <typename F, typename... Args> auto Run(int index, Args... args)
    {
        const F fn = As<F>(ops_[static_cast<std::size_t>(index)]);
        return watch_.Call(OperationName(index), [&] { return fn(args...); });
    }
    // A GetValues call through the watch's own buffer.
    void Read(int index, int dev, std::uint8_t* buffer, std::size_t length, std::uint16_t& count)
    {
        std::uint8_t* target = watch_.FreshBuffer();
        std::uint16_t reported = 0;
        Run<TremoraGetValues>(index, dev, &target, &reported);
        watch_.Take(reported, dev, buffer, length, count);
    }
    LibraryWatch& Watch() { return watch_; }
    virtual const char* OperationName(int index) const = 0;

private:
    std::unique_ptr<DeviceLibraryHandle> handle_;
    std::vector<void*> ops_;
    LibraryWatch watch_;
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
// In the order of KabrixOp.
constexpr const char* kKabrixNames[] = { "GetDeviceCount", "OpenDevice", "SetBaudRate", "CloseDevice", "OpenDeviceEx",
    "StopMeasurement", "GetFWBasis", "GetDeviceCountRepeat", "SetOptions", "GetChannels", "GetIN_PORT",
    "StartMeasurement", "GetValues" };

class LibraryKabrix : public Kabrix, private LoadedLibrary {
public:
    LibraryKabrix(std::unique_ptr<DeviceLibraryHandle> handle, std::vector<void*> ops, const LibraryOptions& options)
        : LoadedLibrary(std::move(handle), std::move(ops),
            { QCoreApplication::translate("DeviceLibrary", "der Basisstation"), options.savesTrials }, kMaxCountUsb)
    {
    }

    int GetDeviceCount() override { return Run<TremoraGetDeviceCount>(kGetDeviceCount); }
    int OpenDevice(int dev) override { return Run<TremoraOpenDevice>(kOpenDevice, dev); }
    void SetBaudRate(int dev, int baudIndex) override { Run<TremoraSetBaudRate>(kSetBaudRate, dev, baudIndex); }
    void CloseDevice(int dev) override { Run<TremoraCloseDevice>(kCloseDevice, dev); }
    int OpenDeviceEx(int dev, int baudIndex) override { return Run<TremoraOpenDeviceEx>(kOpenDeviceEx, dev, baudIndex); }
    void StopMeasurement(int dev) override
    {
        Run<TremoraStopMeasurement>(kStopMeasurement, dev);
        Watch().Stopped(dev);
    }
    void GetFWBasis(int dev, std::uint8_t* text, std::size_t length) override
    {
        char firmware[TREMORA_DEVICE_TEXT_LENGTH] = {};
        Run<TremoraGetFWBasis>(kGetFWBasis, dev, firmware);
        CopyFirmware(firmware, text, length);
    }
    int GetDeviceCountRepeat() override { return Run<TremoraGetDeviceCountRepeat>(kGetDeviceCountRepeat); }
    void SetOptions(int dev, int rateIndex, int b, int c) override
    {
        Run<TremoraSetOptions>(kSetOptions, dev, rateIndex, b, c);
        rateHz_ = SampleRateForIndex(rateIndex);
    }
    void GetChannels(int dev, std::uint8_t& radioCount, std::uint8_t& wiredCount, std::array<std::uint8_t, 4>& battery,
        std::array<std::uint8_t, 4>& rssi, DeviceTextTable& table1, DeviceTextTable& table2,
        DeviceTextTable& table3) override
    {
        ChannelReport r;
        Run<TremoraGetChannels>(kGetChannels, dev, &r.countA, &r.countB, r.battery, r.signal, r.tables[0],
            r.tables[1], r.tables[2]);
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
        Run<TremoraGetIN_PORT>(kGetIN_PORT, dev, &f);
        flags = f;
    }
    void StartMeasurement(int dev) override
    {
        Watch().Started(dev, rateHz_, sensors_);
        Run<TremoraStartMeasurement>(kStartMeasurement, dev);
    }
    void GetValues(int dev, std::uint8_t* buffer, std::size_t length, std::uint16_t& count) override
    {
        Read(kGetValues, dev, buffer, length, count);
    }
    bool CallStalled() const override { return const_cast<LibraryKabrix*>(this)->Watch().Stalled(); }

private:
    const char* OperationName(int index) const override { return kKabrixNames[index]; }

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
// In the order of SendrixOp.
constexpr const char* kSendrixNames[] = { "GetDeviceCount", "OpenDevice", "CloseDevice", "GetDeviceSerial",
    "GetFWBasis", "StopMeasurement", "GetChannels", "SetOptions", "StartMeasurement", "GetValues", "SlaveGotoSleep" };

// Longest serial text read from the library's pointer.
constexpr std::size_t kMaxSerialLength = 64;

// A radio module samples each channel at 50 Hz whatever the programs' rate
// setting (its options carry no rate).
constexpr int kRadioModuleRateHz = 50;

class LibrarySendrix : public Sendrix, private LoadedLibrary {
public:
    LibrarySendrix(std::unique_ptr<DeviceLibraryHandle> handle, std::vector<void*> ops, const LibraryOptions& options)
        : LoadedLibrary(std::move(handle), std::move(ops),
            { QCoreApplication::translate("DeviceLibrary", "der Funkmodule"), options.savesTrials }, kMaxCountRadio)
    {
        channels_.fill(4);
    }

    int GetDeviceCount() override { return Run<TremoraGetDeviceCount>(sGetDeviceCount); }
    int OpenDevice(int dev) override { return Run<TremoraOpenDevice>(sOpenDevice, dev); }
    void CloseDevice(int dev) override { Run<TremoraCloseDevice>(sCloseDevice, dev); }
    void GetDeviceSerial(int dev, char* serial, std::size_t length, std::uint32_t& chipId) override
    {
        const char* text = nullptr;
        std::uint32_t chip = 0;
        Run<TremoraGetDeviceSerial>(sGetDeviceSerial, dev, &text, &chip);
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
        char firmware[TREMORA_DEVICE_TEXT_LENGTH] = {};
        Run<TremoraGetFWBasis>(sGetFWBasis, dev, firmware);
        CopyFirmware(firmware, text, length);
    }
    void StopMeasurement(int dev) override
    {
        Run<TremoraStopMeasurement>(sStopMeasurement, dev);
        Watch().Stopped(dev);
    }
    void GetChannels(int dev, std::uint8_t& channelCount, std::uint8_t& countB, std::uint8_t& battery,
        std::uint8_t& rssi, DeviceTextTable& table1, DeviceTextTable& table2, DeviceTextTable& table3) override
    {
        ChannelReport r;
        Run<TremoraGetChannels>(sGetChannels, dev, &r.countA, &r.countB, r.battery, r.signal, r.tables[0],
            r.tables[1], r.tables[2]);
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
        Run<TremoraSetOptions>(sSetOptions, dev, channel, b, c);
    }
    void StartMeasurement(int dev) override
    {
        Watch().Started(dev, kRadioModuleRateHz, dev >= 0 && dev < 4 ? channels_[static_cast<std::size_t>(dev)] : 4);
        Run<TremoraStartMeasurement>(sStartMeasurement, dev);
    }
    void GetValues(int dev, std::uint8_t* buffer, std::size_t length, std::uint16_t& count) override
    {
        Read(sGetValues, dev, buffer, length, count);
    }
    void SlaveGotoSleep(int dev, int sensor) override { Run<TremoraSlaveGotoSleep>(sSlaveGotoSleep, dev, sensor); }
    bool CallStalled() const override { return const_cast<LibrarySendrix*>(this)->Watch().Stalled(); }

private:
    const char* OperationName(int index) const override { return kSendrixNames[index]; }

    // Channels of each module's last channel report (four until one came).
    std::array<int, 4> channels_ {};
};

QStringList Names(const char* const* names, std::size_t n)
{
    QStringList list;
    for (std::size_t i = 0; i < n; ++i)
        list << QString::fromLatin1(names[i]);
    return list;
}

} // namespace

const QStringList& KabrixOperationNames()
{
    static const QStringList names = Names(kKabrixNames, std::size(kKabrixNames));
    return names;
}

const QStringList& SendrixOperationNames()
{
    static const QStringList names = Names(kSendrixNames, std::size(kSendrixNames));
    return names;
}

namespace {

// The adapter over the library in `file`, or null with the reason.
template <typename Adapter>
std::unique_ptr<Adapter> Load(const QString& file, const QStringList& names, QString& error, const LibraryOptions& options)
{
    std::vector<void*> ops;
    auto handle = OpenLibrary(file, names, ops, error);
    return handle ? std::make_unique<Adapter>(std::move(handle), std::move(ops), options) : nullptr;
}

} // namespace

LoadedKabrix LoadKabrixLibrary(const QString& file, const LibraryOptions& options)
{
    LoadedKabrix result;
    result.kabrix = Load<LibraryKabrix>(file, KabrixOperationNames(), result.error, options);
    return result;
}

LoadedSendrix LoadSendrixLibrary(const QString& file, const LibraryOptions& options)
{
    LoadedSendrix result;
    result.sendrix = Load<LibrarySendrix>(file, SendrixOperationNames(), result.error, options);
    return result;
}

} // namespace t6
