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
        error = QCoreApplication::translate("DeviceLibrary",
            "Die Gerätebibliothek \"%1\" kann nicht geladen werden (keine passende Programmbibliothek): %2")
                    .arg(path, QString::fromLocal8Bit(why ? why : ""));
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

class LibraryKabrix : public Kabrix {
public:
    LibraryKabrix(std::unique_ptr<DeviceLibraryHandle> handle, std::vector<void*> ops)
        : handle_(std::move(handle))
        , ops_(std::move(ops))
        , receive_(handle_->File())
    {
    }

    int GetDeviceCount() override { return As<TremoraGetDeviceCount>(ops_[kGetDeviceCount])(); }
    int OpenDevice(int dev) override { return As<TremoraOpenDevice>(ops_[kOpenDevice])(dev); }
    void SetBaudRate(int dev, int baudIndex) override { As<TremoraSetBaudRate>(ops_[kSetBaudRate])(dev, baudIndex); }
    void CloseDevice(int dev) override { As<TremoraCloseDevice>(ops_[kCloseDevice])(dev); }
    int OpenDeviceEx(int dev, int baudIndex) override
    {
        return As<TremoraOpenDeviceEx>(ops_[kOpenDeviceEx])(dev, baudIndex);
    }
    void StopMeasurement(int dev) override { As<TremoraStopMeasurement>(ops_[kStopMeasurement])(dev); }
    void GetFWBasis(int dev, std::uint8_t* text, std::size_t length) override
    {
        CopyFirmware(As<TremoraGetFWBasis>(ops_[kGetFWBasis]), dev, text, length);
    }
    int GetDeviceCountRepeat() override { return As<TremoraGetDeviceCountRepeat>(ops_[kGetDeviceCountRepeat])(); }
    void SetOptions(int dev, int rateIndex, int b, int c) override
    {
        As<TremoraSetOptions>(ops_[kSetOptions])(dev, rateIndex, b, c);
    }
    void GetChannels(int dev, std::uint8_t& radioCount, std::uint8_t& wiredCount, std::array<std::uint8_t, 4>& battery,
        std::array<std::uint8_t, 4>& rssi, DeviceTextTable& table1, DeviceTextTable& table2,
        DeviceTextTable& table3) override
    {
        std::uint8_t a = 0, b = 0;
        std::uint8_t bat[4] = {}, sig[4] = {};
        TremoraDeviceTextTable t1 = {}, t2 = {}, t3 = {};
        As<TremoraGetChannels>(ops_[kGetChannels])(dev, &a, &b, bat, sig, t1, t2, t3);
        radioCount = a;
        wiredCount = b;
        std::copy(std::begin(bat), std::end(bat), battery.begin());
        std::copy(std::begin(sig), std::end(sig), rssi.begin());
        CopyTable(t1, table1);
        CopyTable(t2, table2);
        CopyTable(t3, table3);
    }
    void GetIN_PORT(int dev, std::uint8_t& flags) override
    {
        std::uint8_t f = 0;
        As<TremoraGetIN_PORT>(ops_[kGetIN_PORT])(dev, &f);
        flags = f;
    }
    void StartMeasurement(int dev) override { As<TremoraStartMeasurement>(ops_[kStartMeasurement])(dev); }
    void GetValues(int dev, std::uint8_t* buffer, std::size_t length, std::uint16_t& count) override
    {
        receive_.Read(As<TremoraGetValues>(ops_[kGetValues]), dev, buffer, length, count);
    }

private:
    std::unique_ptr<DeviceLibraryHandle> handle_;
    std::vector<void*> ops_;
    ReceiveBuffer receive_;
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

class LibrarySendrix : public Sendrix {
public:
    LibrarySendrix(std::unique_ptr<DeviceLibraryHandle> handle, std::vector<void*> ops)
        : handle_(std::move(handle))
        , ops_(std::move(ops))
        , receive_(handle_->File())
    {
    }

    int GetDeviceCount() override { return As<TremoraGetDeviceCount>(ops_[sGetDeviceCount])(); }
    int OpenDevice(int dev) override { return As<TremoraOpenDevice>(ops_[sOpenDevice])(dev); }
    void CloseDevice(int dev) override { As<TremoraCloseDevice>(ops_[sCloseDevice])(dev); }
    void GetDeviceSerial(int dev, char* serial, std::size_t length, std::uint32_t& chipId) override
    {
        const char* text = nullptr;
        std::uint32_t chip = 0;
        As<TremoraGetDeviceSerial>(ops_[sGetDeviceSerial])(dev, &text, &chip);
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
        CopyFirmware(As<TremoraGetFWBasis>(ops_[sGetFWBasis]), dev, text, length);
    }
    void StopMeasurement(int dev) override { As<TremoraStopMeasurement>(ops_[sStopMeasurement])(dev); }
    void GetChannels(int dev, std::uint8_t& channelCount, std::uint8_t& countB, std::uint8_t& battery,
        std::uint8_t& rssi, DeviceTextTable& table1, DeviceTextTable& table2, DeviceTextTable& table3) override
    {
        // Room for four battery and signal bytes, in case a library fills
        // them as the base station does.
        std::uint8_t a = 0, b = 0;
        std::uint8_t bat[4] = {}, sig[4] = {};
        TremoraDeviceTextTable t1 = {}, t2 = {}, t3 = {};
        As<TremoraGetChannels>(ops_[sGetChannels])(dev, &a, &b, bat, sig, t1, t2, t3);
        channelCount = a;
        countB = b;
        battery = bat[0];
        rssi = sig[0];
        CopyTable(t1, table1);
        CopyTable(t2, table2);
        CopyTable(t3, table3);
    }
    void SetOptions(int dev, int channel, int b, int c) override
    {
        As<TremoraSetOptions>(ops_[sSetOptions])(dev, channel, b, c);
    }
    void StartMeasurement(int dev) override { As<TremoraStartMeasurement>(ops_[sStartMeasurement])(dev); }
    void GetValues(int dev, std::uint8_t* buffer, std::size_t length, std::uint16_t& count) override
    {
        receive_.Read(As<TremoraGetValues>(ops_[sGetValues]), dev, buffer, length, count);
    }
    void SlaveGotoSleep(int dev, int sensor) override { As<TremoraSlaveGotoSleep>(ops_[sSlaveGotoSleep])(dev, sensor); }

private:
    std::unique_ptr<DeviceLibraryHandle> handle_;
    std::vector<void*> ops_;
    ReceiveBuffer receive_;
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

LoadedKabrix LoadKabrixLibrary(const QString& file)
{
    LoadedKabrix result;
    std::vector<void*> ops;
    if (auto handle = OpenLibrary(file, KabrixOperationNames(), ops, result.error))
        result.kabrix = std::make_unique<LibraryKabrix>(std::move(handle), std::move(ops));
    return result;
}

LoadedSendrix LoadSendrixLibrary(const QString& file)
{
    LoadedSendrix result;
    std::vector<void*> ops;
    if (auto handle = OpenLibrary(file, SendrixOperationNames(), ops, result.error))
        result.sendrix = std::make_unique<LibrarySendrix>(std::move(handle), std::move(ops));
    return result;
}

} // namespace t6
