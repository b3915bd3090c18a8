/*
 * Keeps a byte buffer with one cursor. Writes and appends move the cursor past the bytes they add.
 * Reads take bytes from the cursor and advance it by the number they took.
 */
#include "memory_stream.h"

#include <algorithm>
#include <cstring>

namespace t6 {

void MemoryStream::setPosition(qsizetype position) { pos_ = std::clamp<qsizetype>(position, 0, data_.size()); }

void MemoryStream::clear()
{
    data_.clear();
    pos_ = 0;
}

void MemoryStream::assign(const QByteArray& bytes)
{
    data_ = bytes;
    pos_ = 0;
}

void MemoryStream::append(QByteArrayView bytes)
{
    data_.append(bytes.data(), bytes.size());
    pos_ = data_.size();
}

void MemoryStream::write(QByteArrayView bytes)
{
    // A write that runs past the end grows the buffer first, so memcpy only touches bytes the
    // array owns. A write of zero bytes leaves the data and the position unchanged.
    const qsizetype end = pos_ + bytes.size();
    if (end > data_.size())
        data_.resize(end);
    if (!bytes.isEmpty())
        std::memcpy(data_.data() + pos_, bytes.data(), size_t(bytes.size()));
    pos_ = end;
}

QByteArray MemoryStream::read(qsizetype n)
{
    const qsizetype take = std::clamp<qsizetype>(n, 0, data_.size() - pos_);
    QByteArray out = data_.mid(pos_, take);
    pos_ += take;
    return out;
}

bool MemoryStream::readExact(char* dst, qsizetype n)
{
    if (n < 0 || n > data_.size() - pos_)
        return false;
    if (n > 0)
        std::memcpy(dst, data_.constData() + pos_, size_t(n));
    pos_ += n;
    return true;
}

}  // namespace t6
