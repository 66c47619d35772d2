/*
 * Reads the EXIF and XMP blocks of a HEIF file's primary image through libheif. Read opens the
 * file with QFile, lets the library pull bytes through the KReader callbacks, and goes from
 * context to image handle to metadata blocks. IsHeif judges by the first 64 bytes alone. Failures
 * become text in Problem, where a later one replaces an earlier; a block that fails does not stop
 * those after it.
 */
#include "kelheifmetadata.h"

#include <QFile>

#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Set up once and never torn down: other parts of the process (the
// toolkit's HEIF image plugin) set the library up and down as they please,
// and the count of this one keeps it alive for them and for us.
void SetUpLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

// The library reads through these, from a file the toolkit opened.
int64_t Position(void* file)
{
    return static_cast<QFile*>(file)->pos();
}

int ReadBytes(void* data, size_t size, void* file)
{
    // Zero tells the library the read succeeded, so a short read counts as failure.
    QFile* f = static_cast<QFile*>(file);
    return f->read(static_cast<char*>(data), qint64(size)) == qint64(size) ? 0 : 1;
}

int Seek(int64_t position, void* file)
{
    return static_cast<QFile*>(file)->seek(position) ? 0 : 1;
}

heif_reader_grow_status WaitForFileSize(int64_t size, void* file)
{
    // The file is complete on disk and not still arriving, so there is nothing to wait for: a size
    // is either there or beyond the end.
    return size <= static_cast<QFile*>(file)->size() ? heif_reader_grow_status_size_reached
                                                     : heif_reader_grow_status_size_beyond_eof;
}

// The leading 1 is the version of the reader interface; the callbacks follow in the order the
// library's struct declares them.
const heif_reader KReader = {1, &Position, &ReadBytes, &Seek, &WaitForFileSize};

struct ContextFree
{
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleFree
{
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};

QString ErrorText(const heif_error& error)
{
    return QString::fromUtf8(error.message ? error.message : "unknown failure");
}

// The EXIF block begins with the offset of its TIFF header (big-endian, 32
// bits); some writers put the JPEG marker "Exif\0\0" before the header too.
QByteArray TiffPart(const QByteArray& block, QString* problem)
{
    if (block.size() < 4) {
        *problem = QStringLiteral("EXIF block of %1 bytes").arg(block.size());
        return QByteArray();
    }
    // The casts through uchar matter where char is signed: a byte of 0xFF would otherwise widen to
    // a negative number and spoil the upper bits.
    const quint32 offset = (quint32(uchar(block[0])) << 24) | (quint32(uchar(block[1])) << 16) |
                           (quint32(uchar(block[2])) << 8) | quint32(uchar(block[3]));
    // The size is at least 4 here, so the subtraction cannot wrap. Comparing unsigned also turns
    // down offsets too large for the int cast below.
    if (offset > quint32(block.size() - 4)) {
        *problem = QStringLiteral("EXIF header offset %1 beyond its block").arg(offset);
        return QByteArray();
    }
    // Both layouts end at the same place: with offset 6 the marker is skipped as part of the
    // offset, with offset 0 the part begins with "Exif\0\0" and the six bytes are removed next.
    QByteArray tiff = block.mid(4 + int(offset));
    if (tiff.startsWith(QByteArray("Exif\0\0", 6)))
        tiff.remove(0, 6);
    // The big-endian mark holds a zero in its middle, so its length is given; as a plain literal
    // it would end after "MM".
    if (!tiff.startsWith("II*\0") && !tiff.startsWith(QByteArray("MM\0*", 4))) {
        *problem = QStringLiteral("EXIF block without a TIFF header");
        return QByteArray();
    }
    return tiff;
}

} // namespace

bool kelHeifMetadata::IsHeif(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(64);
    // A HEIF file opens with a box: four bytes of length, then the type "ftyp", then the four-byte
    // brand, hence at least 12 bytes.
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    SetUpLibrary();
    const heif_filetype_result kind =
        heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size()));
    // A kind the library recognises but does not support is still HEIF.
    return kind == heif_filetype_yes_supported || kind == heif_filetype_yes_unsupported;
}

kelHeifMetadata kelHeifMetadata::Read(const QString& fileName)
{
    kelHeifMetadata blocks;
    SetUpLibrary();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        blocks.Problem = file.errorString();
        return blocks;
    }
    // Declared after file and before handle, so that destruction runs handle, context, file: the
    // context holds a pointer to file and must not outlive it.
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    heif_error error = heif_context_read_from_reader(context.get(), &KReader, &file, nullptr);
    if (error.code != heif_error_Ok) {
        blocks.Problem = ErrorText(error);
        return blocks;
    }
    heif_image_handle* raw = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &raw);
    // Wrapped before the error check, so that each return releases it; a null handle is not passed
    // to the deleter.
    std::unique_ptr<heif_image_handle, HandleFree> handle(raw);
    if (error.code != heif_error_Ok) {
        blocks.Problem = ErrorText(error);
        return blocks;
    }
    const int count = heif_image_handle_get_number_of_metadata_blocks(handle.get(), nullptr);
    std::vector<heif_item_id> ids(size_t(qMax(count, 0)));
    if (count > 0)
        heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), nullptr, ids.data(), count);
    for (const heif_item_id id : ids) {
        const char* type = heif_image_handle_get_metadata_type(handle.get(), id);
        const char* content = heif_image_handle_get_metadata_content_type(handle.get(), id);
        const bool exif = type && std::strcmp(type, "Exif") == 0;
        const bool xmp = type && std::strcmp(type, "mime") == 0 && content &&
                         std::strcmp(content, "application/rdf+xml") == 0;
        // The test is whether the result is still empty, so when a first EXIF block is left out or
        // turned down, a later one may take its place.
        if ((!exif || !blocks.Exif.isEmpty()) && (!xmp || !blocks.Xmp.isEmpty()))
            continue; // another kind, or a second block of a kind: the first counts
        const size_t size = heif_image_handle_get_metadata_size(handle.get(), id);
        // The size comes from the file, so it is checked before memory of that size is allocated.
        if (size == 0 || size > size_t(MaxBlockSize)) {
            blocks.Problem = QStringLiteral("%1 block of %2 bytes left out").arg(exif ? "EXIF" : "XMP").arg(size);
            continue;
        }
        QByteArray data(int(size), '\0');
        error = heif_image_handle_get_metadata(handle.get(), id, data.data());
        if (error.code != heif_error_Ok) {
            blocks.Problem = ErrorText(error);
            continue;
        }
        // TiffPart gives back an empty array and sets Problem when the block does not hold a TIFF
        // header where it should.
        if (exif)
            blocks.Exif = TiffPart(data, &blocks.Problem);
        else
            blocks.Xmp = data;
    }
    return blocks;
}
