// The compound file (OLE2 structured storage) that holds the streams of
// an .xls workbook: its streams found by name and read whole.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace workbook {

class CompoundFile {
public:
    struct Entry {
        QString name;
        uint8_t type = 0;
        uint32_t start = 0;
        uint64_t size = 0;
    };

    // Reads the header, allocation tables and directory of `bytes`, which
    // must outlive this object; false with a message when they are damaged.
    bool Open(const QByteArray& bytes, QString& error);
    // The stream named `name` (letter case aside), or null.
    const Entry* Find(const QString& name) const;
    // The bytes of a stream; false when its chain is damaged or short.
    bool Read(const Entry& e, QByteArray& out) const;

private:
    const uint8_t* Sector(uint32_t s, uint32_t* avail = nullptr) const;
    // Follows a chain of (mini) sectors, reading at most `maxBytes`.
    bool Chain(uint32_t start, const std::vector<uint32_t>& table, bool mini, uint64_t maxBytes, QByteArray& out) const;

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    uint32_t sector_ = 512, miniSector_ = 64, miniCutoff_ = 4096;
    std::vector<uint32_t> fat_, miniFat_;
    std::vector<Entry> entries_;
    QByteArray ministream_;
};

}  // namespace workbook
