#pragma once
// Little-endian reading and writing of stored records (binary settings
// values, blobs, device buffers). The reader never reads past its data: a
// read beyond the end gives 0 and clears ok(), so a caller checks once after
// a series of reads.
#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <cstring>

namespace t6 {

class LeReader {
public:
    explicit LeReader(QByteArrayView data) : data_(data) {}

    bool ok() const { return ok_; }
    qsizetype position() const { return pos_; }
    qsizetype remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }

    std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)); }
    std::int16_t i16() { return static_cast<std::int16_t>(static_cast<std::uint16_t>(take(2))); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
    std::int32_t i32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(take(4))); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(take(4)); }
    double f64()
    {
        const std::uint64_t bits = take(8);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // The next n bytes; empty (and ok() false) when fewer are left.
    QByteArray bytes(qsizetype n)
    {
        if (n < 0 || n > remaining()) {
            ok_ = false;
            pos_ = data_.size();
            return {};
        }
        QByteArray out(data_.data() + pos_, n);
        pos_ += n;
        return out;
    }
    bool skip(qsizetype n)
    {
        if (n < 0 || n > remaining()) {
            ok_ = false;
            pos_ = data_.size();
            return false;
        }
        pos_ += n;
        return true;
    }

private:
    std::uint64_t take(int n)
    {
        if (n > remaining()) {
            ok_ = false;
            pos_ = data_.size();
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= std::uint64_t(static_cast<std::uint8_t>(data_[pos_ + i])) << (8 * i);
        pos_ += n;
        return v;
    }

    QByteArrayView data_;
    qsizetype pos_ = 0;
    bool ok_ = true;
};

class LeWriter {
public:
    explicit LeWriter(QByteArray& out) : out_(out) {}

    void u8(std::uint8_t v) { put(v, 1); }
    void i16(std::int16_t v) { put(static_cast<std::uint16_t>(v), 2); }
    void u16(std::uint16_t v) { put(v, 2); }
    void i32(std::int32_t v) { put(static_cast<std::uint32_t>(v), 4); }
    void u32(std::uint32_t v) { put(v, 4); }
    void f64(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        put(bits, 8);
    }
    void bytes(QByteArrayView b) { out_.append(b.data(), b.size()); }

private:
    void put(std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            out_.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    QByteArray& out_;
};

}  // namespace t6
