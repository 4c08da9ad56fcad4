// Loading and saving stills through the integer-image road, beside a plain decode and
// encode of the same files through the libraries alone: the ratio is what the road
// adds (the 16-bit frame, the copy into the image, metadata and the safe replace).

#include "../tests/tessavoy_std_core/platform/stillfixtures.h"
#include "benchsupport.h"
#include "media/intimagefile.h"
#include "media/mediainfo.h"
#include "utilities/intimage.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = kBenchWidth; // 24 megapixels
constexpr int kHeight = kBenchHeight;

// Sources and outputs have separate names, so a save never changes the file that a later load is
// measured on.
struct Files
{
    BenchFolder folder{"bench-stills"};
    std::string jpeg = folder.file("source.jpg");
    std::string tiff = folder.file("source.tif");
    std::string jpegOut = folder.file("out.jpg");
    std::string tiffOut = folder.file("out.tif");
    std::string plainOut = folder.file("plain.out");

    Files()
    {
        // One picture feeds both files: the TIFF is asked for 16 bits through its MediaInfo, the
        // JPEG gets none. Every benchmark reads one of them, so a failed write ends the program.
        const IntImage image = benchPhotoImage();
        MediaInfo deep;
        deep.fBitDepth = 16;
        if (!saveIntImageFile(tiff, image, 90, &deep) || !saveIntImageFile(jpeg, image, 90, nullptr))
            std::abort();
    }
};

// Built at the first call and shared by all benchmarks until the program exits.
Files& files()
{
    static Files f;
    return f;
}

void BM_LoadJpeg(benchmark::State& state)
{
    // Called ahead of the loop so that writing the source files, if this benchmark is the first to
    // run, stays out of the timing.
    files();
    for (auto _ : state) {
        // Image and info are new in each iteration, so the cost of filling an empty image is part
        // of the figure. The properties are released in the same iteration because the next one
        // starts with another info.
        IntImage image;
        MediaInfo info;
        benchmark::DoNotOptimize(loadIntImageFile(files().jpeg, image, false, &info));
        info.freeProperties();
    }
}

// Baseline: libjpeg-turbo decoding the same file to 8-bit RGB.
void BM_LoadJpegPlain(benchmark::State& state)
{
    files();
    // Three bytes a pixel, about 72 MB, allocated once outside the timing.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (auto _ : state) {
        stills::decodeJpegRgb(files().jpeg, rgb.data());
        benchmark::DoNotOptimize(rgb.data());
    }
}

void BM_SaveJpeg(benchmark::State& state)
{
    // Decoded before the loop, so only the encode and the write are timed.
    IntImage image;
    loadIntImageFile(files().jpeg, image, false, nullptr);
    // From the second iteration on the output already exists, so the save replaces a file instead
    // of creating one.
    for (auto _ : state)
        benchmark::DoNotOptimize(saveIntImageFile(files().jpegOut, image, 90, nullptr));
}

// Baseline: libjpeg-turbo encoding the same pixels straight to a file.
void BM_SaveJpegPlain(benchmark::State& state)
{
    IntImage image;
    loadIntImageFile(files().jpeg, image, false, nullptr);
    for (auto _ : state) {
        std::FILE* f = std::fopen(files().plainOut.c_str(), "wb");
        jpeg_compress_struct info;
        jpeg_error_mgr errors;
        // The error handler has to be in place before jpeg_create_compress, which can already
        // report an error. The standard one prints the message and exits the process.
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        jpeg_stdio_dest(&info, f);
        // Size, components and colour space come before jpeg_set_defaults, which derives the
        // file's colour space and sampling from them. The quality comes after it, as the defaults
        // would overwrite it with their own.
        info.image_width = kWidth;
        info.image_height = kHeight;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 90, TRUE);
        jpeg_start_compress(&info, TRUE);
        // The library advances next_scanline with each row written, which both moves the row
        // pointer and ends the loop.
        while (info.next_scanline < info.image_height) {
            JSAMPROW row = image.data8() + static_cast<std::size_t>(info.next_scanline) * kWidth * 3;
            jpeg_write_scanlines(&info, &row, 1);
        }
        // Finishing writes the last buffered bytes to the FILE, so it comes before the destroy and
        // the fclose.
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        std::fclose(f);
    }
}

void BM_LoadTiff16(benchmark::State& state)
{
    files();
    for (auto _ : state) {
        IntImage image;
        MediaInfo info;
        benchmark::DoNotOptimize(loadIntImageFile(files().tiff, image, false, &info));
        info.freeProperties();
    }
}

// Baseline: libtiff reading the same 16-bit file row by row.
void BM_LoadTiff16Plain(benchmark::State& state)
{
    files();
    // Counted in samples, not bytes: three of 16 bits a pixel, about 144 MB.
    std::vector<std::uint16_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(files().tiff.c_str(), "r");
        // Rows are asked for in rising order because a compressed strip can only be decoded from
        // its start; going back would decode it again.
        for (int y = 0; y < kHeight; ++y)
            TIFFReadScanline(tif, rgb.data() + static_cast<std::size_t>(y) * kWidth * 3, y, 0);
        TIFFClose(tif);
        benchmark::DoNotOptimize(rgb.data());
    }
}

void BM_SaveTiff16(benchmark::State& state)
{
    // The info read here goes into each save as its metadata, so its properties are released only
    // after the loop.
    IntImage image;
    MediaInfo info;
    loadIntImageFile(files().tiff, image, false, &info);
    for (auto _ : state)
        benchmark::DoNotOptimize(saveIntImageFile(files().tiffOut, image, 90, &info));
    info.freeProperties();
}

// Baseline: libtiff writing the same samples, deflated, straight to a file.
void BM_SaveTiff16Plain(benchmark::State& state)
{
    IntImage image;
    MediaInfo info;
    loadIntImageFile(files().tiff, image, false, &info);
    // libtiff gets nothing but the pixels, so the metadata can go before the loop starts.
    info.freeProperties();
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(files().plainOut.c_str(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        // Zero lets libtiff choose the rows per strip. It works them out from the bytes in a row,
        // so width, samples, depth and layout have to be set by now.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
        for (int y = 0; y < kHeight; ++y)
            TIFFWriteScanline(tif, image.data16() + static_cast<std::size_t>(y) * kWidth * 3, y, 0);
        // Closing writes the last strip and the directory, so it belongs inside the timed
        // iteration.
        TIFFClose(tif);
    }
}

} // namespace

// Each benchmark is followed by its plain counterpart, both in wall-clock time, so the two halves
// of a ratio run close together.
BENCHMARK(BM_LoadJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadJpegPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveJpegPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadTiff16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadTiff16Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveTiff16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveTiff16Plain)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
