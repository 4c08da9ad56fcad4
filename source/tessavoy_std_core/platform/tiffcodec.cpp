/*
 * Reads TIFF pictures from memory into rows of four 16-bit samples or of RGB alone, and writes RGB
 * or RGBA pictures into a growing byte vector. libtiff reaches the bytes through callbacks on a
 * MemoryFile, which must outlive the TIFF handle opened on it. readHeader turns the tags into a
 * Layout; the pixel calls reopen the file and rely on that Layout, so readHeader has to succeed
 * first. Layout::direct then chooses between reading scanlines at full depth and libtiff's own
 * 8-bit RGBA conversion.
 */
#include "platform/codecbackends.h"

#include "platform/parallel.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

namespace {

// libtiff on a file in memory, read-only or growing for writing.
struct MemoryFile
{
    // Not owned: the decoder points it at its file, the encoder at its output. It refers to the
    // vector and not to its data, because a write may reallocate the storage.
    std::vector<std::uint8_t>* bytes;
    // May lie past the end after a seek; reads there return 0 bytes and a write fills the gap.
    toff_t position = 0;
};

tmsize_t readMemory(thandle_t handle, void* out, tmsize_t size)
{
    auto* f = static_cast<MemoryFile*>(handle);
    if (size < 0 || f->position >= f->bytes->size())
        return 0;
    // A read across the end is cut short: asking for 10 bytes with 4 left returns 4, and libtiff
    // sees the short count as a failed read.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), f->bytes->size() - f->position);
    std::memcpy(out, f->bytes->data() + f->position, n);
    f->position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t writeMemory(thandle_t handle, void* data, tmsize_t size)
{
    auto* f = static_cast<MemoryFile*>(handle);
    if (size < 0)
        return 0;
    // The vector grows only when the write passes its end, since libtiff also goes back to patch
    // offsets it wrote earlier. With 100 bytes stored, writing 8 at position 4 keeps the size at
    // 100, while writing 8 at 96 makes it 104. Any gap left by a seek is filled with zeros by
    // resize.
    const std::size_t end = static_cast<std::size_t>(f->position) + static_cast<std::size_t>(size);
    if (end > f->bytes->size())
        f->bytes->resize(end);
    std::memcpy(f->bytes->data() + f->position, data, static_cast<std::size_t>(size));
    f->position = end;
    return size;
}

toff_t seekMemory(thandle_t handle, toff_t offset, int whence)
{
    auto* f = static_cast<MemoryFile*>(handle);
    std::int64_t base = whence == SEEK_CUR ? static_cast<std::int64_t>(f->position)
                        : whence == SEEK_END ? static_cast<std::int64_t>(f->bytes->size())
                                             : 0;
    // The offset type is unsigned, so a backward seek arrives as a huge number; the signed cast
    // restores it. SEEK_CUR with -8 at position 20 gives 12. A target before the start is refused
    // and leaves the position as it was.
    const std::int64_t target = base + static_cast<std::int64_t>(offset);
    if (target < 0)
        return static_cast<toff_t>(-1);
    f->position = static_cast<toff_t>(target);
    return f->position;
}

int closeMemory(thandle_t)
{
    // Nothing to release: the MemoryFile and its vector belong to the caller and remain usable
    // after TIFFClose.
    return 0;
}

toff_t sizeMemory(thandle_t handle)
{
    return static_cast<MemoryFile*>(handle)->bytes->size();
}

int mapNothing(thandle_t, void**, toff_t*)
{
    // Zero tells libtiff that the file cannot be mapped, so it goes through readMemory instead.
    return 0;
}

void unmapNothing(thandle_t, void*, toff_t) {}

TIFF* openMemory(MemoryFile& f, const char* mode)
{
    // libtiff's handlers are process-wide; they are silenced once.
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
    // The handle keeps the address of f, so f must not move or go out of scope before TIFFClose.
    // The name passed here is only a label; no file is opened by it.
    return TIFFClientOpen("memory", mode, &f, readMemory, writeMemory, seekMemory, closeMemory, sizeMemory, mapNothing,
                          unmapNothing);
}

// The tags that decide how samples are found and converted, copied out of libtiff so that they
// outlast the handle they were read from.
struct Layout
{
    std::uint32_t width = 0, height = 0;
    std::uint16_t samples = 1, bits = 8, format = SAMPLEFORMAT_UINT, photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
    bool alpha = false, associated = false;

    bool grey() const { return photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE; }
    // Also the index of the alpha sample within an interleaved pixel: 1 for grey, 3 for RGB.
    int colorSamples() const { return grey() ? 1 : 3; }

    // Samples of 8 or 16 bits or 32-bit floats in grey or RGB, stored in strips: read
    // row by row at full depth. Everything else goes through libtiff's 8-bit RGBA reader.
    bool direct(TIFF* tif) const
    {
        const bool depthOk = (format == SAMPLEFORMAT_UINT && (bits == 8 || bits == 16)) ||
                             (format == SAMPLEFORMAT_IEEEFP && bits == 32);
        return depthOk && !TIFFIsTiled(tif) && (grey() || photometric == PHOTOMETRIC_RGB) &&
               samples >= colorSamples();
    }
};

// Gathers the tags, letting libtiff supply the standard default where a tag is absent, and settles
// whether the pixels have an alpha sample. Only the first extra sample counts; further ones are
// stepped over when the pixels are read.
Layout readLayout(TIFF* tif)
{
    Layout l;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &l.orientation);
    // The photometric tag has no default, so it is inferred from the sample count: three or more
    // samples are taken as RGB, fewer as grey with black at zero.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0) {
        // The extra array belongs to libtiff and is valid only while the file is open, hence only
        // flags are kept. Associated means that the colours are already multiplied by alpha, which
        // readDirect undoes.
        l.alpha = extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA;
        l.associated = extra[0] == EXTRASAMPLE_ASSOCALPHA;
    } else if (l.samples == (l.grey() ? 2 : 4) && l.photometric != PHOTOMETRIC_SEPARATED) {
        l.alpha = true; // an unlabelled extra sample after the colours
    }
    // An alpha label needs a sample of its own after the colours, or it would be read
    // from the next pixel and past the end of the row.
    if (l.samples < l.colorSamples() + 1)
        l.alpha = l.associated = false;
    return l;
}

// Names the stored pixel format for setFrame. It does not steer the reading, which follows
// Layout::direct: a 32-bit float grey picture is Other here and is still read at full depth.
CodecPixelFormat classify(const Layout& l)
{
    if (l.format == SAMPLEFORMAT_IEEEFP && l.bits == 32 && l.photometric == PHOTOMETRIC_RGB)
        return l.alpha ? CodecPixelFormat::Rgba128Fixed : CodecPixelFormat::Rgb96Fixed;
    if (l.format != SAMPLEFORMAT_UINT)
        return CodecPixelFormat::Other;
    switch (l.photometric) {
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR:
        if (l.bits == 8)
            return l.alpha ? CodecPixelFormat::Rgba32 : CodecPixelFormat::Rgb24;
        if (l.bits == 16)
            return l.alpha ? CodecPixelFormat::Rgba64 : CodecPixelFormat::Rgb48;
        return CodecPixelFormat::Other;
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
        return l.bits == 8 ? CodecPixelFormat::Gray8 : l.bits == 16 ? CodecPixelFormat::Gray16 : CodecPixelFormat::Other;
    case PHOTOMETRIC_PALETTE:
        return l.bits == 8 ? CodecPixelFormat::Indexed8 : CodecPixelFormat::Other;
    case PHOTOMETRIC_SEPARATED:
        return l.bits == 8 ? CodecPixelFormat::Cmyk32 : CodecPixelFormat::Other;
    default:
        return CodecPixelFormat::Other;
    }
}

// Brings one sample to 0..65535. The index counts samples, not bytes, and the row must be in the
// machine's byte order, as libtiff delivers it. memcpy is used because the row is a plain byte
// array. Multiplying an 8-bit value by 257 repeats the byte, so 255 becomes exactly 65535.
std::uint16_t sampleToWord(const std::uint8_t* row, std::size_t index, const Layout& l)
{
    if (l.bits == 8)
        return static_cast<std::uint16_t>(row[index] * 257);
    if (l.bits == 16) {
        std::uint16_t v;
        std::memcpy(&v, row + 2 * index, 2);
        return v;
    }
    float f;
    std::memcpy(&f, row + 4 * index, 4);
    // Floats are scaled with 1.0 as full white and rounded to nearest: 0.5 gives 32767.5 + 0.5 =
    // 32768. The test is written as !(v > 0.0) so that a NaN becomes 0 along with negative values;
    // anything above white is held at 65535 before the cast, which would be undefined out of
    // range.
    const double v = static_cast<double>(f) * 65535.0 + 0.5;
    return !(v > 0.0) ? 0 : v >= 65535.0 ? 65535 : static_cast<std::uint16_t>(v);
}

// The most bytes of pixels one byte of the file decodes to, for the compressions with a
// known bound (0 for the others): PackBits repeats a byte at most 128 times for two,
// deflate packs at most 1032 bytes into one, and an LZW code of at least 9 bits stands
// for at most 4094 bytes.
std::uint64_t maxExpansion(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64;
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
        return 1032;
    case COMPRESSION_LZW:
        // In whole numbers 4094 * 8 / 9 is 3639; the added 1 rounds the bound up to 3640, so it
        // never falls below the true ratio.
        return 4094 * 8 / 9 + 1;
    default:
        return 0;
    }
}

class TiffDecoder : public ImageDecoder
{
public:
    explicit TiffDecoder(std::vector<std::uint8_t> bytes) : ImageDecoder(std::move(bytes), true) {}

    // Opens the file once to fill layout, the frame size and the colour profile, without decoding
    // pixels. The handle is closed on success and failure alike.
    bool readHeader(std::string& error)
    {
        MemoryFile f{&file};
        TIFF* tif = openMemory(f, "rm");
        bool ok = false;
        if (tif) {
            layout = readLayout(tif);
            // The pixels must fit in the file at the compression's best ratio.
            std::uint16_t compression = COMPRESSION_NONE;
            TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
            const std::uint64_t expansion = maxExpansion(compression);
            // setFrame comes first, so a size it refuses never reaches the product. For 1000 x
            // 1000 RGB at 8 bits the pixels take 3,000,000 bytes: an uncompressed file must be at
            // least that long, a PackBits one at least 46,875 bytes. An expansion of 0 means no
            // known bound and skips the test.
            ok = setFrame(layout.width, layout.height, classify(layout)) &&
                 (expansion == 0 || std::uint64_t(layout.width) * layout.height * layout.samples * layout.bits / 8 <=
                                        file.size() * expansion);
            std::uint32_t iccSize = 0;
            void* icc = nullptr;
            // The profile bytes are libtiff's and vanish with TIFFClose, so they are copied before
            // it.
            if (ok && TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccSize, &icc) && icc)
                profile.assign(static_cast<std::uint8_t*>(icc), static_cast<std::uint8_t*>(icc) + iccSize);
            TIFFClose(tif);
        }
        if (!ok)
            error = "not a readable TIFF picture";
        return ok;
    }

    bool copyPixels(std::uint16_t* buffer, std::size_t stride) override
    {
        MemoryFile f{&file};
        TIFF* tif = openMemory(f, "rm");
        if (!tif)
            return false;
        // Both readers fill the same rows of four 16-bit samples, and both leave closing the
        // handle to this method.
        const bool ok = layout.direct(tif) ? readDirect(tif, buffer, stride) : readThroughRgba(tif, buffer, stride);
        TIFFClose(tif);
        return ok;
    }

    // Colours only, and no extra sample that libtiff's reader could take as alpha.
    bool mayHaveAlpha() const override { return layout.alpha || layout.samples > layout.colorSamples(); }

    // Interleaved 8- or 16-bit samples of the depth asked for go straight into the rows.
    bool copyPixelsRgb(void* buffer, std::size_t stride, int bitsPerSample) override
    {
        // Samples are stored unchanged on this path, so a picture with white at zero, which needs
        // inverting, goes to the base class, as do separate planes and a depth other than the one
        // asked for. The file is opened only when these cheap tests pass; tiles and unsuitable
        // colour models are then caught by direct().
        const bool plain = layout.format == SAMPLEFORMAT_UINT && layout.bits == bitsPerSample &&
                           layout.planar == PLANARCONFIG_CONTIG && layout.photometric != PHOTOMETRIC_MINISWHITE;
        MemoryFile f{&file};
        TIFF* tif = plain ? openMemory(f, "rm") : nullptr;
        if (!tif || !layout.direct(tif)) {
            if (tif)
                TIFFClose(tif);
            return ImageDecoder::copyPixelsRgb(buffer, stride, bitsPerSample);
        }
        const bool ok = readRgbRows(tif, static_cast<std::uint8_t*>(buffer), stride);
        TIFFClose(tif);
        return ok;
    }

private:
    bool readRgbRows(TIFF* tif, std::uint8_t* buffer, std::size_t stride)
    {
        const tmsize_t scanline = TIFFScanlineSize(tif);
        const std::size_t step = layout.samples;
        // The row must hold all the pixels that storeRgb will walk over: 100 pixels of three
        // 16-bit samples need 600 bytes. A shorter scanline is refused before any read.
        if (scanline <= 0 || static_cast<std::size_t>(scanline) < static_cast<std::size_t>(frameWidth) * step * (layout.bits / 8))
            return false;
        std::vector<std::uint8_t> row(static_cast<std::size_t>(scanline));
        const int colours = layout.colorSamples();
        RowBandToucher toucher(buffer, stride, frameHeight);
        for (int y = 0; y < frameHeight; ++y) {
            if (TIFFReadScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) < 0)
                return false;
            toucher.beforeRow(y);
            std::uint8_t* out = buffer + stride * static_cast<std::size_t>(y);
            if (layout.bits == 8)
                storeRgb(row.data(), out, step, colours);
            else
                storeRgb(reinterpret_cast<const std::uint16_t*>(row.data()), reinterpret_cast<std::uint16_t*>(out), step,
                         colours);
        }
        return true;
    }

    template <typename Sample>
    void storeRgb(const Sample* in, Sample* out, std::size_t step, int colours) const
    {
        // The input advances by every stored sample and the output by three, so alpha and other
        // extra samples are dropped. A grey sample is written to all three colours.
        for (int x = 0; x < frameWidth; ++x, in += step, out += 3)
            for (int c = 0; c < 3; ++c)
                out[c] = in[colours == 1 ? 0 : c];
    }

    // Reads scanlines at full depth into 16-bit RGBA, then makes a second pass over the finished
    // rows for inversion and alpha. That pass has to wait until all planes are in, because with
    // separate planes a pixel's alpha arrives last.
    bool readDirect(TIFF* tif, std::uint16_t* buffer, std::size_t stride)
    {
        const tmsize_t scanline = TIFFScanlineSize(tif);
        if (scanline <= 0)
            return false;
        std::vector<std::uint8_t> row(static_cast<std::size_t>(scanline));
        const int colours = layout.colorSamples();
        const bool separate = layout.planar == PLANARCONFIG_SEPARATE;
        // Separate planes are read plane by plane, as compressed strips must be.
        const int planes = separate ? std::min<int>(layout.samples, colours + (layout.alpha ? 1 : 0)) : 1;
        // With separate planes a scanline holds one sample per pixel, so the step is 1 and the
        // length test below asks for a single plane's width only.
        const std::size_t step = separate ? 1 : layout.samples;
        if (static_cast<std::size_t>(scanline) < static_cast<std::size_t>(frameWidth) * step * (layout.bits / 8))
            return false;
        RowBandToucher toucher(buffer, stride, frameHeight);
        // Interleaved data makes one round. Separate RGB with alpha makes four: planes 0 to 2 fill
        // the colours and plane 3 the alpha; further planes are not read.
        for (int plane = 0; plane < planes; ++plane) {
            for (int y = 0; y < frameHeight; ++y) {
                if (TIFFReadScanline(tif, row.data(), static_cast<std::uint32_t>(y), static_cast<std::uint16_t>(plane)) < 0)
                    return false;
                // Later planes go over the same rows again, so the first round is enough.
                if (plane == 0)
                    toucher.beforeRow(y);
                std::uint16_t* out =
                    reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(buffer) + stride * y);
                if (!separate && layout.bits == 8) {
                    storeContiguous(row.data(), out, step, colours);
                    continue;
                }
                if (!separate && layout.bits == 16) {
                    storeContiguous(reinterpret_cast<const std::uint16_t*>(row.data()), out, step, colours);
                    continue;
                }
                // What remains is interleaved float data and separate planes of any depth,
                // converted sample by sample through sampleToWord.
                for (int x = 0; x < frameWidth; ++x) {
                    std::uint16_t* p = out + 4 * x;
                    const std::size_t first = static_cast<std::size_t>(x) * step;
                    if (!separate) {
                        for (int c = 0; c < 3; ++c)
                            p[c] = sampleToWord(row.data(), first + (colours == 1 ? 0 : c), layout);
                        p[3] = layout.alpha ? sampleToWord(row.data(), first + colours, layout) : 65535;
                    } else if (plane < colours) {
                        const std::uint16_t v = sampleToWord(row.data(), first, layout);
                        // The one grey plane fills all three colours; an RGB plane writes only its
                        // own, leaving what the other rounds stored.
                        if (colours == 1)
                            p[0] = p[1] = p[2] = v;
                        else
                            p[plane] = v;
                        if (!layout.alpha)
                            p[3] = 65535;
                    } else {
                        p[3] = sampleToWord(row.data(), first, layout);
                    }
                }
            }
        }
        for (int y = 0; y < frameHeight; ++y) {
            std::uint16_t* out = reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(buffer) + stride * y);
            for (int x = 0; x < frameWidth; ++x) {
                std::uint16_t* p = out + 4 * x;
                // White at zero is turned round here for every depth, after widening: 0 becomes
                // 65535 and 65535 becomes 0. Alpha is left alone.
                if (layout.photometric == PHOTOMETRIC_MINISWHITE)
                    for (int c = 0; c < 3; ++c)
                        p[c] = static_cast<std::uint16_t>(65535 - p[c]);
                // Divides the colours by alpha: 16384 at alpha 32768 becomes 32767. Alpha 0 would
                // divide by zero and 65535 would change nothing, so both are skipped. The product
                // is at most 65535 * 65535, which still fits 32 unsigned bits, and the minimum
                // holds colours that were larger than their alpha.
                if (layout.associated && p[3] != 0 && p[3] != 65535)
                    for (int c = 0; c < 3; ++c)
                        p[c] = static_cast<std::uint16_t>(std::min<std::uint32_t>(65535, p[c] * 65535u / p[3]));
            }
        }
        return true;
    }

    // One row of interleaved integer samples, the common case, in a loop the compiler
    // can keep tight.
    template <typename Sample>
    void storeContiguous(const Sample* in, std::uint16_t* out, std::size_t step, int colours) const
    {
        const bool alpha = layout.alpha;
        for (int x = 0; x < frameWidth; ++x, in += step, out += 4) {
            // Overloads of widen pick the conversion by sample type, so the depth is decided once
            // per row and not per pixel.
            for (int c = 0; c < 3; ++c)
                out[c] = widen(in[colours == 1 ? 0 : c]);
            out[3] = alpha ? widen(in[colours]) : 65535;
        }
    }

    static std::uint16_t widen(std::uint8_t v) { return static_cast<std::uint16_t>(v * 257); }
    static std::uint16_t widen(std::uint16_t v) { return v; }

    // libtiff's own reader for palettes, YCbCr, CMYK, tiles and odd depths: 8 bits per
    // sample, rows kept in the order stored (the orientation tag is the caller's).
    bool readThroughRgba(TIFF* tif, std::uint16_t* buffer, std::size_t stride)
    {
        // libtiff writes its refusal here and expects room for 1024 characters; the text itself is
        // not used.
        char message[1024];
        TIFFRGBAImage image;
        if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&image, tif, 0, message))
            return false;
        // Asking for the orientation the file already has keeps libtiff from flipping rows or
        // columns. It must be set between Begin and Get.
        image.req_orientation = layout.orientation;
        // Not zeroed: libtiff fills every pixel or fails.
        const std::unique_ptr<std::uint32_t[]> raster(
            new (std::nothrow) std::uint32_t[static_cast<std::size_t>(frameWidth) * static_cast<std::size_t>(frameHeight)]);
        // A failed allocation leaves raster null and counts as a failure without calling libtiff.
        // TIFFRGBAImageEnd runs either way, since Begin succeeded.
        const bool ok = raster && TIFFRGBAImageGet(&image, raster.get(), static_cast<std::uint32_t>(frameWidth),
                                                   static_cast<std::uint32_t>(frameHeight)) != 0;
        TIFFRGBAImageEnd(&image);
        if (!ok)
            return false;
        for (int y = 0; y < frameHeight; ++y) {
            std::uint16_t* out = reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(buffer) + stride * y);
            // The raster is packed without row padding, so rows are frameWidth apart, while the
            // output follows stride. Each 32-bit pixel carries four 8-bit samples, widened by 257
            // as elsewhere.
            const std::uint32_t* in = raster.get() + static_cast<std::size_t>(y) * frameWidth;
            for (int x = 0; x < frameWidth; ++x) {
                out[4 * x + 0] = static_cast<std::uint16_t>(TIFFGetR(in[x]) * 257);
                out[4 * x + 1] = static_cast<std::uint16_t>(TIFFGetG(in[x]) * 257);
                out[4 * x + 2] = static_cast<std::uint16_t>(TIFFGetB(in[x]) * 257);
                out[4 * x + 3] = static_cast<std::uint16_t>(TIFFGetA(in[x]) * 257);
            }
        }
        return true;
    }

    Layout layout;
};

} // namespace

// Tests the byte-order mark and the version number, 42 for classic TIFF and 43 for BigTIFF, each
// in the byte order the mark announces. "II" is followed by 42, 0 and "MM" by 0, 42. Nothing
// beyond the first four bytes is looked at.
bool isTiffFile(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return false;
    const bool little = data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0;
    const bool big = data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43);
    return little || big;
}

// The bytes move into the decoder and are not handed back when the header is refused.
std::unique_ptr<ImageDecoder> openTiffDecoder(std::vector<std::uint8_t>& file, std::string& error)
{
    auto decoder = std::make_unique<TiffDecoder>(std::move(file));
    if (!decoder->readHeader(error))
        return nullptr;
    return decoder;
}

// Maps a pixel format to one that encodeTiff can write. The 8-bit blue-first formats are kept
// because the encoder swaps them itself; its swap works on single bytes, so 16-bit formats must
// come red first. Everything else, grey included, becomes Bgra32.
CodecPixelFormat tiffAcceptedFormat(CodecPixelFormat offered)
{
    switch (offered) {
    case CodecPixelFormat::Bgr24:
    case CodecPixelFormat::Rgb24:
    case CodecPixelFormat::Bgra32:
    case CodecPixelFormat::Rgba32:
    case CodecPixelFormat::Rgb48:
    case CodecPixelFormat::Rgba64:
        return offered;
    case CodecPixelFormat::Bgr48:
        return CodecPixelFormat::Rgb48; // 16-bit samples are taken red first
    case CodecPixelFormat::Bgra64:
        return CodecPixelFormat::Rgba64;
    default:
        return CodecPixelFormat::Bgra32;
    }
}

// Writes one picture row by row into out, which is emptied first. On failure out may hold a
// partial file, so only the result tells whether it can be used.
bool encodeTiff(const EncodeJob& job, std::vector<std::uint8_t>& out)
{
    const int samples = codecSamplesPerPixel(job.format);
    const int bytes = codecBytesPerSample(job.format);
    std::uint16_t compression = COMPRESSION_NONE;
    if (job.options->tiffCompression == 4)
        compression = COMPRESSION_LZW;
    else if (job.options->tiffCompression == 6)
        compression = COMPRESSION_ADOBE_DEFLATE;
    out.clear();
    MemoryFile f{&out};
    TIFF* tif = openMemory(f, "w");
    // A format without samples is refused, but a handle that did open still has to be closed.
    if (!tif || !samples)
        return tif ? (TIFFClose(tif), false) : false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(job.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(job.height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(samples));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(bytes * 8));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    // Without this tag a reader would have to guess what the fourth sample is; it is declared as
    // alpha that the colours are not multiplied by.
    if (samples == 4) {
        const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (job.iccProfile && !job.iccProfile->empty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(job.iccProfile->size()), job.iccProfile->data());
    // libtiff derives the strip height from the length of a scanline, so the width, sample count
    // and depth must already be set.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    const std::size_t rowBytes = static_cast<std::size_t>(job.width) * samples * bytes;
    std::vector<std::uint8_t> row(rowBytes);
    bool ok = true;
    for (int y = 0; y < job.height && ok; ++y) {
        const std::uint8_t* in = job.pixels + job.stride * static_cast<std::size_t>(y);
        // Each row is copied because the job's pixels are read-only, while the swap below, and
        // libtiff when it encodes, may change the buffer. Padding beyond rowBytes is not written.
        std::memcpy(row.data(), in, rowBytes);
        if (codecIsBlueFirst(job.format)) // 8-bit only: libtiff stores red first
            for (int x = 0; x < job.width; ++x)
                std::swap(row[static_cast<std::size_t>(x) * samples], row[static_cast<std::size_t>(x) * samples + 2]);
        ok = TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) >= 0;
    }
    // TIFFClose returns nothing, so the directory is written explicitly to learn of a failure. It
    // is skipped once a row has failed.
    ok = ok && TIFFWriteDirectory(tif) != 0;
    TIFFClose(tif);
    return ok;
}
