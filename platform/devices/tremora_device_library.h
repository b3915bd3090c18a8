/*
 * The C interface of the two device libraries that Tremora 6 loads at run
 * time: "libkabrix.so" (the USB base station with its wired and radio-paired
 * sensors) and "libsendrix.so" (up to four radio modules). A maker builds
 * each library against this header and exports the operations below under
 * exactly these names, with C linkage and the platform's default calling
 * convention. Both libraries export some names with the same argument list
 * (GetDeviceCount, OpenDevice, GetValues ...); each library is loaded with a
 * handle of its own, so the names never clash.
 *
 * Integers are 32 bits wide, bytes 8 bits, the GetValues count 16 bits. Every
 * operation returns an int32_t; the program reads only the results named
 * below and ignores the others. Calls come from one thread (the program's
 * window thread) and must return at once.
 *
 * Sample data: GetValues copies what arrived since the last call into the
 * program's receive buffer of TREMORA_RECEIVE_BUFFER_SIZE bytes as
 * consecutive 40-byte sample blocks and sets the count to the number of
 * bytes written (0 = nothing new). A block: byte 0 sensor index, byte 5
 * number of valid samples (base station at most 5, radio module at most 3),
 * byte 6 battery, byte 8 signal, byte 9 input bits, from byte 10 on five
 * samples of X, Y, Z as little-endian signed 16-bit values (16384 = 1 g).
 */
#ifndef TREMORA_DEVICE_LIBRARY_H
#define TREMORA_DEVICE_LIBRARY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Size of the buffer the program hands to GetValues. */
#define TREMORA_RECEIVE_BUFFER_SIZE 131072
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
 * battery and signal point to four bytes (one per sensor), the first and
 * third tables hold the sensors' serial numbers.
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
/* Writes the station's input bits. */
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
