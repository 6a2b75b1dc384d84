#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orv {

using QrMatrix = std::vector<std::vector<bool>>; // rows top to bottom, columns left to right, true = dark

// A QR symbol in a fixed, reduced profile: byte mode, error-correction level M, versions 1 to 10, the
// smallest version that fits, the data mask with the lowest penalty. Immutable once encoded.
class QrCode {
public:
    // None when the text's UTF-8 bytes do not fit version 10 at level M.
    static std::optional<QrCode> encode(const QString& text);

    const QrMatrix& modules() const { return m_modules; }
    int size() const { return static_cast<int>(m_modules.size()); }
    int version() const { return (size() - 17) / 4; }
    bool dark(int row, int col) const { return m_modules[size_t(row)][size_t(col)]; }

private:
    explicit QrCode(QrMatrix modules) : m_modules(std::move(modules)) {}
    QrMatrix m_modules;
};

// The encoder's steps, in the order the encoding uses them; public so that each can be checked alone.
namespace qr {

struct BlockLayout {
    int ecPerBlock;
    int blocks1, data1; // first group: number of blocks, data codewords per block
    int blocks2, data2; // second group (0 blocks when the version has one group)
};

BlockLayout blockLayout(int version);
std::vector<int> alignmentCentres(int version);
int dataCapacity(int version);
// The smallest version whose capacity holds n bytes, or none past version 10.
std::optional<int> versionFor(int byteCount);
std::vector<std::uint8_t> codewords(const QByteArray& bytes, int version);
std::uint8_t gfMul(std::uint8_t a, std::uint8_t b);
std::vector<std::uint8_t> reedSolomon(const std::vector<std::uint8_t>& data, int ecCount);
int bch(int value, int poly, int degree);

// Cells of a matrix under construction: unset, light or dark. Set cells of the base are function modules.
enum class Cell : std::int8_t { Unset, Light, Dark };
using CellMatrix = std::vector<std::vector<Cell>>;
CellMatrix baseMatrix(int version);
bool maskInverts(int mask, int row, int col);
QrMatrix build(const CellMatrix& base, const std::vector<std::uint8_t>& codewords, int version, int mask);
int penalty(const QrMatrix& m);
// The whole symbol with a given mask instead of the best one (0 to 7); none when the text does not fit.
std::optional<QrMatrix> encodeWithMask(const QByteArray& bytes, int mask);

} // namespace qr

} // namespace orv
