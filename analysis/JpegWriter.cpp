/*
 * Turns a QImage into JPEG bytes in memory with libjpeg, then hands them to a device or an
 * atomically saved file. encodeJpeg converts the picture to packed RGB and calls encodeRows, which
 * drives the library and lets the destination callbacks fill a growing malloc buffer. A library
 * error jumps back into encodeRows, which returns false with a message, and encodeJpeg turns that
 * into a FileError after freeing the buffer.
 */
#include "analysis/JpegWriter.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "base/AtomicFile.h"
#include "base/Errors.h"

namespace vantrel {
namespace {

// libjpeg reports a fatal error through error_exit, which must not return. It jumps back into
// encodeRows, whose frame holds no C++ object with a destructor, so the jump skips no cleanup.
struct ErrorManager {
    // Must stay the first member: onJpegError casts the library's pointer to this part back to the
    // whole ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void onJpegError(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

extern "C" void onJpegMessage(j_common_ptr)
{
    // Warnings and trace messages are not shown: the caller sees only failures.
}

// Destination that grows a malloc'd buffer; owned by the caller, freed by it in every case.
struct MemoryDestination {
    // Must stay first, for the same kind of cast in the destination callbacks.
    jpeg_destination_mgr pub;
    unsigned char *data;
    size_t capacity;
    // Set only by termDestination, so it is meaningful only after a successful encode.
    size_t size;
};

constexpr size_t kFirstBufferSize = 64 * 1024;

extern "C" void initDestination(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<MemoryDestination *>(cinfo->dest);
    dest->data = static_cast<unsigned char *>(std::malloc(kFirstBufferSize));
    if (!dest->data)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    dest->capacity = kFirstBufferSize;
    dest->size = 0;
    dest->pub.next_output_byte = dest->data;
    dest->pub.free_in_buffer = dest->capacity;
}

extern "C" boolean emptyDestination(j_compress_ptr cinfo)
{
    // Called when the whole buffer is full, whatever next_output_byte says.
    auto *dest = reinterpret_cast<MemoryDestination *>(cinfo->dest);
    const size_t used = dest->capacity;
    // Doubling keeps the number of reallocations small: a full 65536-byte buffer becomes 131072
    // bytes, and writing goes on at offset 65536 with 65536 free.
    const size_t grown = used * 2;
    auto *bigger = static_cast<unsigned char *>(std::realloc(dest->data, grown));
    // A failed realloc leaves the old block in dest->data, so the caller can still free it.
    if (!bigger)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    dest->data = bigger;
    dest->capacity = grown;
    dest->pub.next_output_byte = bigger + used;
    dest->pub.free_in_buffer = grown - used;
    return TRUE;
}

extern "C" void termDestination(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<MemoryDestination *>(cinfo->dest);
    // The last buffer is usually part full: capacity 131072 with 31072 bytes free gives a size of
    // 100000.
    dest->size = dest->capacity - dest->pub.free_in_buffer;
}

// Encodes rows of packed 8-bit RGB into dest. Only plain C data lives in this frame (see ErrorManager).
bool encodeRows(const unsigned char *pixels, int width, int height, size_t stride, int quality,
                int smoothing, MemoryDestination *dest, char *message)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onJpegError;
    err.pub.output_message = onJpegMessage;
    err.message[0] = '\0';
    // The jump target has to exist before jpeg_create_compress, because that call can already
    // report an error. After a jump, the message is copied out since err ends with this frame; the
    // caller's buffer must hold JMSG_LENGTH_MAX characters.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // The destination is attached after jpeg_create_compress, which clears the structure apart
    // from its error manager.
    dest->pub.init_destination = initDestination;
    dest->pub.empty_output_buffer = emptyDestination;
    dest->pub.term_destination = termDestination;
    cinfo.dest = &dest->pub;

    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; quality, sampling and smoothing
    // follow because this call would overwrite them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Equal factors of 1 for each component replace the default that halves colour resolution.
    for (int c = 0; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.smoothing_factor = smoothing;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are found by stride, not width * 3, because QImage pads each row to 4 bytes: 5
        // pixels take 15 bytes but occupy 16. The library advances next_scanline as it accepts
        // rows.
        JSAMPROW row = const_cast<JSAMPROW>(pixels + stride * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // This flushes the remaining data and calls termDestination, so dest->size is not known before
    // it.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

QByteArray encodeJpeg(const QImage &image, const JpegSettings &settings)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw FileError("The picture to save as JPEG is empty.");
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // Zeroed so that data is null if the encoder fails before allocating, which makes the later
    // free harmless.
    MemoryDestination dest{};
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = encodeRows(rgb.constBits(), rgb.width(), rgb.height(),
                               static_cast<size_t>(rgb.bytesPerLine()),
                               std::clamp(settings.quality, 1, 100), std::clamp(settings.smoothing, 0, 100),
                               &dest, message);
    QByteArray bytes;
    // Copies the bytes, so the malloc buffer can be released right after.
    if (ok)
        bytes = QByteArray(reinterpret_cast<const char *>(dest.data), static_cast<qsizetype>(dest.size));
    std::free(dest.data);
    if (!ok)
        throw FileError(std::string("The picture could not be encoded as JPEG: ") + message);
    return bytes;
}

void writeJpeg(QIODevice &device, const QImage &image, const JpegSettings &settings)
{
    // Encoding finishes before the device is touched, so an encoder failure writes nothing to it.
    const QByteArray bytes = encodeJpeg(image, settings);
    writeAll(device, std::string_view(bytes.constData(), size_t(bytes.size())));
}

void writeJpeg(const QImage &image, const std::string &path, const JpegSettings &settings)
{
    saveAtomically(path, [&](QIODevice &device) { writeJpeg(device, image, settings); });
}

} // namespace vantrel
