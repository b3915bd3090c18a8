// A device library built against the program's C interface, for tests: one
// base station (with one wired sensor) or one radio module that plays back
// recorded sample blocks. Built once as a base-station library and once as a
// radio-module library, and in two faulty forms (one operation left out; a
// GetValues that claims more bytes than it was given).
//
// The blocks come from the file named by T6_TESTDEV_BLOCKS_KABRIX or
// T6_TESTDEV_BLOCKS_SENDRIX (consecutive 40-byte blocks), read at each
// StartMeasurement; each GetValues while measuring hands over the next
// block, then nothing. T6_TESTDEV_SERIAL sets the radio module's serial.
#include "platform/devices/tremora_device_library.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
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

extern "C" {

int32_t GetDeviceCount(void) { return 1; }
int32_t OpenDevice(int32_t dev) { return dev == 0 ? 0 : 1; }
int32_t CloseDevice(int32_t) { return 0; }
int32_t StartMeasurement(int32_t)
{
    ReadBlocks();
    measuring = true;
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
int32_t SetOptions(int32_t, int32_t, int32_t, int32_t) { return 0; }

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
    if (!measuring || next + TREMORA_SAMPLE_BLOCK_SIZE > blocks.size())
        return 0;
    std::memcpy(*buffer, blocks.data() + next, TREMORA_SAMPLE_BLOCK_SIZE);
    next += TREMORA_SAMPLE_BLOCK_SIZE;
#ifdef T6_TESTDEV_OVERCLAIM
    *count = 65535;
#else
    *count = TREMORA_SAMPLE_BLOCK_SIZE;
#endif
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
