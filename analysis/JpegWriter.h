#pragma once
// Writes chart pictures as JPEG files: baseline, 24-bit colour, with a quality and a smoothing setting.
#include <string>

#include <QByteArray>
#include <QImage>

class QIODevice;

namespace vantrel {

struct JpegSettings {
    // 1..100 (values outside are taken to the nearest end); 100 gives quantisation tables of all ones.
    int quality = 100;
    // The encoder's input smoothing, 0 (none) to 100; the inline graph uses 0, the linked graph 5.
    int smoothing = 0;
};

// The JPEG bytes of image (its colours; an alpha channel is dropped). Colour is sampled at full
// resolution (no chroma subsampling), so thin coloured lines and small red text stay sharp.
// Throws FileError when the image is null or the encoder fails.
QByteArray encodeJpeg(const QImage &image, const JpegSettings &settings);

// Writes the JPEG bytes of image to the device; throws FileError when the encoder fails or the device
// takes less.
void writeJpeg(QIODevice &device, const QImage &image, const JpegSettings &settings);

// Writes image as a JPEG file at path (saveAtomically), so that a failure (a missing folder, a full
// disk, an encoder error) leaves the previous file at path as it was. Throws FileError with a message
// naming the path and the reason.
void writeJpeg(const QImage &image, const std::string &path, const JpegSettings &settings);

} // namespace vantrel
