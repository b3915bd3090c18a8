#pragma once
// A memory stream with a position, as the stream tables use it: clear,
// append, position and read. Reads never go past the end.
#include <QByteArray>
#include <QByteArrayView>
#include <array>

namespace t6 {

class MemoryStream {
public:
    const QByteArray& data() const { return data_; }
    qsizetype size() const { return data_.size(); }
    qsizetype position() const { return pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }

    // Held to 0..size().
    void setPosition(qsizetype position);
    // Empty, position 0.
    void clear();
    // Replaces the content; position 0.
    void assign(const QByteArray& bytes);
    // Adds bytes at the end; the position moves to the new end.
    void append(QByteArrayView bytes);
    // Writes at the position (overwriting, growing at the end); the position
    // moves past the written bytes.
    void write(QByteArrayView bytes);
    // Up to n bytes from the position; fewer at the end.
    QByteArray read(qsizetype n);
    // Exactly n bytes into dst, or nothing (false, position unchanged).
    bool readExact(char* dst, qsizetype n);

private:
    QByteArray data_;
    qsizetype pos_ = 0;
};

// The data and header tables hold 21 streams each: slot 0 the live trial,
// slots 1..20 stored or loaded trials.
constexpr int kStreamSlots = 21;
using StreamTable = std::array<MemoryStream, kStreamSlots>;

}  // namespace t6
