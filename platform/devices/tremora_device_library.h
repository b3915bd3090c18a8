/*
 * The C interface of the two device libraries that Tremora 6 loads at run
 * time: "libkabrix.so" (the USB base station with its wired and radio-paired
 * sensors) and "libsendrix.so" (up to four radio modules). A maker builds
 * each library against this header and exports the operations below under
 * exactly these names, with C linkage and the platform's default calling
 * convention. Both libraries export some names with the same argument list
 * (GetDeviceCount, OpenDevice, GetValues ...); each library is loaded with a
 * handle of its own, so the names never clash. The suite's tests build a
 * library of each kind from this header alone; their source,
 * tests/support/test_device_library.cpp, is a worked example.
 *
 * Where the programs look: both files in one folder, beside the program or
 * named by TREMORA_DEVICES=library:<absolute folder>. Nothing is loaded
 * unless every place on the way is safe, as a secure shell demands of the
 * files of its keys: the folder, each folder above it up to the root, and
 * each library file must belong to root or to the program's user and be
 * writable by their owner only; where a name is a link, the same holds for
 * the folders the link leads through and for its target. A folder above
 * the library folder may be open to everyone only when it carries the
 * sticky bit (as /tmp does). A practice with only one kind of device ships
 * only that library: "libkabrix.so" alone serves the platform,
 * "libsendrix.so" alone the seat system, the trainer and the
 * cybernetics-test device (the program names the missing kind once at
 * start). A library that is there but cannot be used (not a shared library
 * of this machine, an operation or a library it needs missing, a later
 * interface version) leaves the program without any device.
 *
 * Loading. The program reads the version mark (below) from the library's
 * file before it loads it: a library of a later version is refused without
 * any of its code running. A library that passes is loaded, which runs its
 * constructors, and is then checked for its operations.
 *
 * Integers are 32 bits wide, bytes 8 bits, the GetValues count 16 bits. Every
 * operation returns an int32_t; the program reads only the results named
 * below and ignores the others. Calls come from one thread (the program's
 * window thread) and must return at once: within TREMORA_CALL_LIMIT_MS
 * (10 ms), never waiting for the device (the program's timers run on the
 * same thread; a sample poll that takes longer delays the drawing and every
 * further poll). Only the calls that connect a device (OpenDevice,
 * OpenDeviceEx, SetBaudRate, CloseDevice), which come when a device is
 * plugged in or the program starts or ends, may take up to
 * TREMORA_CONNECT_LIMIT_MS (1000 ms). The program times every call: a
 * slower call is named to the user once per trial (or once between two
 * trials) with its time, and a call that takes more than a second ends the
 * running trial (what was recorded is kept); both are named as a fault of
 * the library.
 *
 * Timing. While idle the program calls GetDeviceCount,
 * GetDeviceCountRepeat, GetChannels and GetIN_PORT once a second. Between
 * StartMeasurement and StopMeasurement it calls GetValues every 50 ms (one
 * call per measuring radio module). No data for 2000 ms ends the trial.
 * A trial runs from the first StartMeasurement to the last StopMeasurement.
 *
 * Rates. The base station samples each sensor at the rate of its last
 * SetOptions: index 0..4 for 800, 400, 200, 100, 50 Hz; 50 Hz until the first
 * SetOptions. A radio module always samples each channel at 50 Hz (no
 * SetOptions carries a rate; the seat windows send none). The programs time a
 * trial by counting samples at the rate setting ("samplerate", 4 = 50 Hz as
 * shipped): a trial of 10 s ends after 10 x rate samples of the sensor, so a
 * library that delivers more samples than its rate ends trials early and one
 * that delivers fewer makes them longer.
 *
 * Sample data. StartMeasurement begins a fresh stream: nothing sampled
 * before it (in an earlier trial or while idle) is handed over; discard it.
 * From then on GetValues copies what was sampled since the last call into
 * the program's receive buffer of TREMORA_RECEIVE_BUFFER_SIZE bytes as
 * consecutive 40-byte sample blocks and sets the count to the number of
 * bytes written (0 = nothing new). At most TREMORA_MAX_VALUES_BYTES (65535)
 * fit the 16-bit count: hand over whole blocks only, at most 1638 per call,
 * and keep the rest for the next call. Keep every sample until it is handed
 * over, as far as the library's buffer reaches: the program's thread may be
 * held up for seconds (a busy machine, a slow save), and what was sampled
 * meanwhile follows in the next calls; the program takes such a backlog
 * whole, however long the pause was. The program clears the buffer before each
 * call and takes only what is plausible: a count that is not whole blocks,
 * blocks of 40 zero bytes at its end (never written) and blocks beyond what
 * the sensors can have sampled since StartMeasurement (at the rate above,
 * each block counting at least one sample, with half as much again for
 * clock differences, over all the time since StartMeasurement) are dropped;
 * the user is told once per trial how many seconds of samples were lost,
 * as a fault of the library.
 *
 * A block (all values little-endian):
 *   byte 0      sensor number. Base station: wired sensors first, numbered
 *               0 .. B-1 (B = wired count of GetChannels), then the
 *               radio-paired ones, B .. B+A-1; four sensors at most. Radio
 *               module: its position among the online modules of its kind
 *               (the fourth character of the serial) in module order, 0 for
 *               the first; a module with two channels numbers its second
 *               channel one higher, and the next module of its kind
 *               follows after both. Kinds 'D' and 'E' are one kind (the
 *               cybernetics-test device) and are numbered together: a 'D'
 *               module 0 and an 'E' module 1 send 0 and 1. Blocks with a
 *               number above 3 are ignored.
 *   bytes 1..4  free for the library; stored with the block, never read
 *   byte 5      number of valid samples: base station at most 5, radio
 *               module at most 3 (a larger number is cut down)
 *   byte 6      battery level: volts x 40 for a seat module and a base
 *               station's sensor, volts x 80 for a trainer or
 *               cybernetics-test module. The programs show a sensor's or a
 *               trainer module's battery as low below 85; a seat module's
 *               below 165, and a seat module below 160 for more than three
 *               supervision seconds in a row is switched off with
 *               SlaveGotoSleep ("Versorgungsspannung kritisch, System wurde
 *               ausgeschaltet."). So 255 is full, not 100.
 *   byte 7      free for the library; stored, never read
 *   byte 8      signal strength (signed dB)
 *   byte 9      input bits, 1 while released, 0 while pressed. In the
 *               stance/step series (base station) three falling edges of
 *               bit 0 start the next trial and a falling edge of bit 1 ends
 *               the running trial as marked; other windows ignore them.
 *   bytes 10..39 five samples of X, Y, Z as signed 16-bit values
 *               (16384 = 1 g); only the first byte-5 of them count.
 */
#ifndef TREMORA_DEVICE_LIBRARY_H
#define TREMORA_DEVICE_LIBRARY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this interface. A library marks the version it was built
 * against by writing TREMORA_DEVICE_LIBRARY_VERSION_MARK once in one of its
 * source files (outside any function): an exported constant that the loader
 * reads from the library's file. A library without the mark is taken as
 * version 1. A library built for a later version than the program's own is
 * refused. */
#define TREMORA_DEVICE_LIBRARY_VERSION 2

/* The longest an operation may take, in milliseconds: any operation, and
 * the operations that connect a device. */
#define TREMORA_CALL_LIMIT_MS 10
#define TREMORA_CONNECT_LIMIT_MS 1000

/* Size of the buffer the program hands to GetValues. */
#define TREMORA_RECEIVE_BUFFER_SIZE 131072
/* Most bytes one GetValues can report (the count is 16 bits). */
#define TREMORA_MAX_VALUES_BYTES 65535
/* Size of one sample block. */
#define TREMORA_SAMPLE_BLOCK_SIZE 40
/* Length of a firmware or channel text: eight one-byte characters, no terminator. */
#define TREMORA_DEVICE_TEXT_LENGTH 8

/* Four texts of eight characters, one per sensor or channel. */
typedef char TremoraDeviceTextTable[4][TREMORA_DEVICE_TEXT_LENGTH];

/* File names the program looks for. */
#define TREMORA_KABRIX_LIBRARY "libkabrix.so"
#define TREMORA_SENDRIX_LIBRARY "libsendrix.so"

/* ---- Operations of both libraries ------------------------------------- */

/* Name of the version mark the loader looks up. */
#define TREMORA_VERSION_SYMBOL "TremoraDeviceLibraryVersion"

/* Base station: number of stations (the program opens one only when this is
 * exactly 1). Radio modules: number of modules present (the program keeps
 * the low byte and uses at most 4). */
typedef int32_t (*TremoraGetDeviceCount)(void);
/* dev: the station (always 0) or the module 0..3. Result 0 = opened. */
typedef int32_t (*TremoraOpenDevice)(int32_t dev);
typedef int32_t (*TremoraCloseDevice)(int32_t dev);
typedef int32_t (*TremoraStartMeasurement)(int32_t dev);
typedef int32_t (*TremoraStopMeasurement)(int32_t dev);
/* Fills exactly TREMORA_DEVICE_TEXT_LENGTH bytes with the firmware text. */
typedef int32_t (*TremoraGetFWBasis)(int32_t dev, char* text);
/* Base station: (0, sample-rate index 0..4 for 800, 400, 200, 100, 50 Hz,
 * 16, 3). Radio module: (module, 0, 16, 3) for its first channel and
 * (module, 1, 18, 3) for its second. */
typedef int32_t (*TremoraSetOptions)(int32_t dev, int32_t a, int32_t b, int32_t c);
/* Base station: countA = radio-paired sensors, countB = wired sensors,
 * battery and signal point to four bytes (one per sensor, numbered as the
 * blocks' byte 0), the first and third tables hold the sensors' serial
 * numbers.
 * Radio module: countA = channel count (above 0 = online), countB unused,
 * battery and signal point to one byte each (the module's), the first text
 * of table 1 is the radio serial, of table 2 the firmware. */
typedef int32_t (*TremoraGetChannels)(int32_t dev, uint8_t* countA, uint8_t* countB, uint8_t* battery,
                                      uint8_t* signal, TremoraDeviceTextTable table1,
                                      TremoraDeviceTextTable table2, TremoraDeviceTextTable table3);
/* *buffer holds the address of the program's receive buffer
 * (TREMORA_RECEIVE_BUFFER_SIZE bytes); copy whole blocks into it, set *count
 * to the bytes written and leave *buffer as it is. */
typedef int32_t (*TremoraGetValues)(int32_t dev, uint8_t** buffer, uint16_t* count);

/* ---- Base station only (libkabrix.so) ---------------------------------- */

/* Switches the link speed, baud-rate index 0..2 (0 again at exit). */
typedef int32_t (*TremoraSetBaudRate)(int32_t dev, int32_t baudIndex);
/* Reopens the station at that speed; the result is not read. */
typedef int32_t (*TremoraOpenDeviceEx)(int32_t dev, int32_t baudIndex);
/* Presence re-check: 1 = the station is still there. */
typedef int32_t (*TremoraGetDeviceCountRepeat)(void);
/* Writes the station's input bits (as byte 9 of a block). */
typedef int32_t (*TremoraGetIN_PORT)(int32_t dev, uint8_t* flags);

/* ---- Radio modules only (libsendrix.so) -------------------------------- */

/* Sets *serial to a zero-terminated one-byte-character serial that stays
 * valid until the next call (the program copies it at once); its fourth
 * character is the module kind ('A', 'B', 'C', 'D' or 'E'). The chip
 * identifier is not read. */
typedef int32_t (*TremoraGetDeviceSerial)(int32_t dev, const char** serial, uint32_t* chipId);
/* Switches the module's sensor off; it reports offline from then on. */
typedef int32_t (*TremoraSlaveGotoSleep)(int32_t dev, int32_t sensor);

/* A library built against this header declares its operations with these
 * prototypes (define TREMORA_DEVICE_LIBRARY_KABRIX or
 * TREMORA_DEVICE_LIBRARY_SENDRIX before including it). */
#if defined(TREMORA_DEVICE_LIBRARY_KABRIX) || defined(TREMORA_DEVICE_LIBRARY_SENDRIX)
#define TREMORA_EXPORT __attribute__((visibility("default")))
TREMORA_EXPORT extern const int32_t TremoraDeviceLibraryVersion;
#ifdef __cplusplus
#define TREMORA_DEVICE_LIBRARY_VERSION_MARK \
    extern "C" TREMORA_EXPORT const int32_t TremoraDeviceLibraryVersion = TREMORA_DEVICE_LIBRARY_VERSION;
#else
#define TREMORA_DEVICE_LIBRARY_VERSION_MARK \
    TREMORA_EXPORT const int32_t TremoraDeviceLibraryVersion = TREMORA_DEVICE_LIBRARY_VERSION;
#endif
TREMORA_EXPORT int32_t GetDeviceCount(void);
TREMORA_EXPORT int32_t OpenDevice(int32_t dev);
TREMORA_EXPORT int32_t CloseDevice(int32_t dev);
TREMORA_EXPORT int32_t StartMeasurement(int32_t dev);
TREMORA_EXPORT int32_t StopMeasurement(int32_t dev);
TREMORA_EXPORT int32_t GetFWBasis(int32_t dev, char* text);
TREMORA_EXPORT int32_t SetOptions(int32_t dev, int32_t a, int32_t b, int32_t c);
TREMORA_EXPORT int32_t GetChannels(int32_t dev, uint8_t* countA, uint8_t* countB, uint8_t* battery, uint8_t* signal,
                                   TremoraDeviceTextTable table1, TremoraDeviceTextTable table2,
                                   TremoraDeviceTextTable table3);
TREMORA_EXPORT int32_t GetValues(int32_t dev, uint8_t** buffer, uint16_t* count);
#endif
#ifdef TREMORA_DEVICE_LIBRARY_KABRIX
TREMORA_EXPORT int32_t SetBaudRate(int32_t dev, int32_t baudIndex);
TREMORA_EXPORT int32_t OpenDeviceEx(int32_t dev, int32_t baudIndex);
TREMORA_EXPORT int32_t GetDeviceCountRepeat(void);
TREMORA_EXPORT int32_t GetIN_PORT(int32_t dev, uint8_t* flags);
#endif
#ifdef TREMORA_DEVICE_LIBRARY_SENDRIX
TREMORA_EXPORT int32_t GetDeviceSerial(int32_t dev, const char** serial, uint32_t* chipId);
TREMORA_EXPORT int32_t SlaveGotoSleep(int32_t dev, int32_t sensor);
#endif

#ifdef __cplusplus
}
#endif

#endif /* TREMORA_DEVICE_LIBRARY_H */
