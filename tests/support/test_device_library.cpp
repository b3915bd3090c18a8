// A device library built against the program's C interface, for tests: one
// base station (with one wired sensor) or one radio module that plays back
// recorded sample blocks. Built once as a base-station library and once as a
// radio-module library, once without one operation, once marked for a later
// interface version, once without a version mark and once needing a library
// that cannot be found.
//
// The blocks come from the file named by T6_TESTDEV_BLOCKS_KABRIX or
// T6_TESTDEV_BLOCKS_SENDRIX (consecutive 40-byte blocks), read at each
// StartMeasurement. The library keeps to its rate as a device would, for a
// caller that polls every 50 ms: each GetValues while measuring hands over
// the blocks whose samples were due since the last call (the base station
// at the rate of its SetOptions, 50 Hz until one came; a radio module at
// 50 Hz), then nothing. T6_TESTDEV_SERIAL sets the radio module's serial.
//
// T6_TESTDEV_CLOCK=own makes the library sample on its own clock instead:
// from StartMeasurement on, the samples due by the time that has passed,
// however seldom the caller polls, all of them kept until handed over (at
// most 1638 blocks per call, as the count allows).
//
// T6_TESTDEV_FAULT makes GetValues faulty: "overclaim" reports 65535 bytes
// for what it wrote, "partial" 17 bytes more than it wrote, "repeat" writes
// each due block 50 times over. T6_TESTDEV_SLEEP_MS makes every GetValues
// take that long.
#include "platform/devices/tremora_device_library.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <vector>

namespace {

#ifdef TREMORA_DEVICE_LIBRARY_KABRIX
const char* const kBlocksVariable = "T6_TESTDEV_BLOCKS_KABRIX";
#else
const char* const kBlocksVariable = "T6_TESTDEV_BLOCKS_SENDRIX";
#endif

std::vector<uint8_t> blocks;
size_t next = 0;
bool measuring = false;
// Samples due and not yet handed over.
double due = 0;
// Own clock: the start, and the samples handed over since.
std::chrono::steady_clock::time_point started;
double handed = 0;
const int32_t kRates[] = {800, 400, 200, 100, 50};
int32_t rateHz = 50;

void ReadBlocks()
{
    blocks.clear();
    next = 0;
    const char* file = std::getenv(kBlocksVariable);
    if (!file)
        return;
    if (FILE* f = std::fopen(file, "rb")) {
        uint8_t chunk[4096];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            blocks.insert(blocks.end(), chunk, chunk + n);
        std::fclose(f);
    }
}

void Text(char* to, const char* from)
{
    std::memset(to, 0, TREMORA_DEVICE_TEXT_LENGTH);
    std::memcpy(to, from, std::min<size_t>(std::strlen(from), TREMORA_DEVICE_TEXT_LENGTH));
}

}  // namespace

#ifdef T6_TESTDEV_FUTURE_VERSION
extern "C" TREMORA_EXPORT const int32_t TremoraDeviceLibraryVersion = TREMORA_DEVICE_LIBRARY_VERSION + 1;
#elif !defined(T6_TESTDEV_UNMARKED)
TREMORA_DEVICE_LIBRARY_VERSION_MARK
#endif

namespace {

// Leaves a file where T6_TESTDEV_CONSTRUCTED names one when the library's
// constructors run, that is when it is loaded.
__attribute__((constructor)) void Constructed()
{
    if (const char* file = std::getenv("T6_TESTDEV_CONSTRUCTED"))
        if (FILE* f = std::fopen(file, "w"))
            std::fclose(f);
}

}  // namespace

extern "C" {

#ifdef T6_TESTDEV_NEEDS_HELPER
int T6TestDeviceHelper();
int32_t GetDeviceCount(void) { return 1 + T6TestDeviceHelper(); }
#else
int32_t GetDeviceCount(void) { return 1; }
#endif
int32_t OpenDevice(int32_t dev) { return dev == 0 ? 0 : 1; }
int32_t CloseDevice(int32_t) { return 0; }
int32_t StartMeasurement(int32_t)
{
    ReadBlocks();
    measuring = true;
    due = 0;
    started = std::chrono::steady_clock::now();
    handed = 0;
    return 0;
}
int32_t StopMeasurement(int32_t)
{
    measuring = false;
    return 0;
}
int32_t GetFWBasis(int32_t, char* text)
{
    Text(text, "TESTLIB1");
    return 0;
}
int32_t SetOptions(int32_t, int32_t a, int32_t, int32_t)
{
#ifdef TREMORA_DEVICE_LIBRARY_KABRIX
    if (a >= 0 && a <= 4)
        rateHz = kRates[a];
#else
    (void)a;
#endif
    return 0;
}

int32_t GetChannels(int32_t dev, uint8_t* countA, uint8_t* countB, uint8_t* battery, uint8_t* signal,
                    TremoraDeviceTextTable table1, TremoraDeviceTextTable table2, TremoraDeviceTextTable)
{
#ifdef TREMORA_DEVICE_LIBRARY_KABRIX
    // No radio-paired sensor, one wired sensor.
    *countA = 0;
    *countB = dev == 0 ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
        battery[i] = 200;
        signal[i] = 0xC4;
    }
    Text(table1[0], "WS000001");
#else
    *countA = dev == 0 ? 1 : 0;
    *countB = 0;
    *battery = 180;
    *signal = 0xC4;
    Text(table1[0], "RS000001");
    Text(table2[0], "FW 1.0");
#endif
    return 0;
}

int32_t GetValues(int32_t, uint8_t** buffer, uint16_t* count)
{
    *count = 0;
    if (!measuring)
        return 0;
    if (const char* sleep = std::getenv("T6_TESTDEV_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(sleep)));
    const char* fault = std::getenv("T6_TESTDEV_FAULT");
    const bool repeat = fault && std::strcmp(fault, "repeat") == 0;
    const char* clock = std::getenv("T6_TESTDEV_CLOCK");
    if (clock && std::strcmp(clock, "own") == 0)
        due = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() * rateHz - handed;
    else
        due += rateHz * 50 / 1000.0;
    size_t written = 0;
    while (next + TREMORA_SAMPLE_BLOCK_SIZE <= blocks.size()
           && written + TREMORA_SAMPLE_BLOCK_SIZE <= TREMORA_MAX_VALUES_BYTES) {
        const int samples = std::max<int>(1, blocks[next + 5]);
        if (due < samples)
            break;
        due -= samples;
        handed += samples;
        for (int copy = 0; copy < (repeat ? 50 : 1); ++copy) {
            std::memcpy(*buffer + written, blocks.data() + next, TREMORA_SAMPLE_BLOCK_SIZE);
            written += TREMORA_SAMPLE_BLOCK_SIZE;
        }
        next += TREMORA_SAMPLE_BLOCK_SIZE;
    }
    if (written == 0)
        return 0;
    if (fault && std::strcmp(fault, "overclaim") == 0)
        *count = 65535;
    else if (fault && std::strcmp(fault, "partial") == 0)
        *count = static_cast<uint16_t>(written + 17);
    else
        *count = static_cast<uint16_t>(written);
    return 0;
}

#ifdef TREMORA_DEVICE_LIBRARY_KABRIX
int32_t SetBaudRate(int32_t, int32_t) { return 0; }
int32_t OpenDeviceEx(int32_t, int32_t) { return 0; }
int32_t GetDeviceCountRepeat(void) { return 1; }
#ifndef T6_TESTDEV_WITHOUT_GETIN_PORT
int32_t GetIN_PORT(int32_t, uint8_t* flags)
{
    *flags = 0;
    return 0;
}
#endif
#else
int32_t GetDeviceSerial(int32_t, const char** serial, uint32_t* chipId)
{
    const char* s = std::getenv("T6_TESTDEV_SERIAL");
    *serial = s ? s : "SRXA0001";
    *chipId = 0x1234;
    return 0;
}
int32_t SlaveGotoSleep(int32_t, int32_t) { return 0; }
#endif

}  // extern "C"
