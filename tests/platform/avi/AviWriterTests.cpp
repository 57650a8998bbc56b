// The AVI writer: what ffprobe reports of its files (size, rate, length, sound), the frames ffmpeg decodes
// upright, files of several RIFFs, and failures answered as results.

#include "platform/avi/AviWriter.h"
#include "support/ShellCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

using namespace dornel::platform::avi;

namespace {

using dornel::test::commandOutput;

/// key=value lines of ffprobe for one stream ("v:0", "a:0").
std::map<std::string, std::string> probe(const std::string& path, const std::string& stream) {
    // With -count_frames ffprobe reads the whole stream and fills nb_read_frames, so the count
    // comes from the frames found and not from a header field.
    std::string text = commandOutput("ffprobe -v error -count_frames -select_streams " + stream +
                              " -show_entries stream -of default=noprint_wrappers=1 '" + path + "'");
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The split is at the first '=', so a value that holds another one stays whole. Lines
        // without '=' are skipped, and a repeated key keeps its last value.
        size_t eq = line.find('=');
        if (eq != std::string::npos) {
            values[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return values;
}

/// A frame of width x height, bottom row first, whose pixel (x, y from the top) is known.
std::vector<uint8_t> frame(int w, int h, int n) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(h - 1 - y) * w + x) * 4];  // stored row h - 1 - y is screen row y
            // The cast wraps past 255: x = 63 in frame 44 gives 296, stored as 40. The decoding
            // test stays below that, with at most 15 * 4 + 2 = 62, and so compares without a cast.
            p[0] = uint8_t(x * 4 + n);  // blue
            p[1] = uint8_t(y * 4);      // green
            p[2] = uint8_t(200 - n);    // red
            p[3] = 255;
        }
    }
    return px;
}

class AviWriterTest : public ::testing::Test {
protected:
    /// Writes frames at 30 fps with a second of sound each 30 frames; answers the path.
    std::string record(int frames, uint64_t riffLimit, int w = 64, int h = 48) {
        std::string path = m_folder.file("a.avi");
        AviWriter writer(riffLimit);
        // These checks are EXPECT and not ASSERT because a gtest ASSERT returns without a value,
        // which a function answering a string cannot do.
        EXPECT_EQ(writer.create(path), AviStatus::Ok);
        int video = -1, audio = -1;
        // The rate is given as scale and rate: 30000 / 1000 = 30 frames a second.
        EXPECT_EQ(writer.addVideo({w, h, 1000, 30000}, &video), AviStatus::Ok);
        EXPECT_EQ(writer.addAudio({2, 44100, 16}, &audio), AviStatus::Ok);
        // 44100 / 30 = 1470 sample frames of two channels go with each picture, so sound and video
        // end at the same time.
        std::vector<int16_t> sound(1470 * 2);
        for (size_t i = 0; i < sound.size(); ++i) {
            // A sawtooth from -1000 to 999: sample 54 is 998, and sample 55 wraps to -965.
            sound[i] = int16_t((i * 37) % 2000 - 1000);
        }
        for (int n = 0; n < frames; ++n) {
            std::vector<uint8_t> px = frame(w, h, n);
            EXPECT_EQ(writer.writeFrame(video, px.data(), uint32_t(px.size())), AviStatus::Ok);
            // The length is in bytes: 2940 samples of two bytes make 5880.
            EXPECT_EQ(writer.writeAudio(audio, sound.data(), uint32_t(sound.size() * 2)), AviStatus::Ok);
        }
        // The file must be closed before the path is handed out, since the callers give it to
        // ffprobe or ffmpeg straight away.
        EXPECT_EQ(writer.close(), AviStatus::Ok);
        return path;
    }
    dornel::test::TempFolder m_folder;
};

TEST_F(AviWriterTest, FfprobeSeesSizeRateLengthAndSound) {
    // A 64 x 48 frame takes 12288 bytes and its sound 5880, so 45 of them come to 817560 bytes,
    // far over the small limit.
    for (uint64_t limit : {AviWriter::kRiffLimit, uint64_t(100000)}) {  // one RIFF, and many (OpenDML)
        // Both passes record to the same name in the test's folder, so each file has to be probed
        // before the next pass replaces it.
        std::string path = record(45, limit);
        auto v = probe(path, "v:0");
        // A key that ffprobe did not print reads as an empty string through the map's operator[],
        // so the comparison fails without a crash.
        EXPECT_EQ(v["codec_name"], "rawvideo") << limit;
        EXPECT_EQ(v["width"], "64");
        EXPECT_EQ(v["height"], "48");
        EXPECT_EQ(v["r_frame_rate"], "30/1");
        EXPECT_EQ(v["nb_read_frames"], "45") << limit;
        auto a = probe(path, "a:0");
        EXPECT_EQ(a["codec_name"], "pcm_s16le");
        EXPECT_EQ(a["sample_rate"], "44100");
        EXPECT_EQ(a["channels"], "2");
        // 45 frames * 1470 = 66150.
        EXPECT_EQ(a["nb_frames"], "66150") << limit;  // 1.5 s of sample frames
        std::string length = commandOutput("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "'");
        EXPECT_NEAR(std::atof(length.c_str()), 1.5, 0.01) << limit;
    }
}

TEST_F(AviWriterTest, FramesDecodeUpright) {
    std::string path = record(3, 100000, 16, 8);
    std::string raw = m_folder.file("f.rgba");
    ASSERT_EQ(std::system(("ffmpeg -v error -y -i '" + path + "' -f rawvideo -pix_fmt rgba '" + raw + "'").c_str()), 0);
    std::ifstream in(raw, std::ios::binary);
    std::vector<uint8_t> rgba((std::istreambuf_iterator<char>(in)), {});
    // The loops below index by this size, so a short decode has to stop the test here.
    ASSERT_EQ(rgba.size(), size_t(16 * 8 * 4 * 3));
    for (int n = 0; n < 3; ++n) {
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                // The decoded rows run from the top, so y needs no flip here although frame()
                // stored them bottom first. The channels are swapped as well: red comes first in
                // rgba, blue in what was written.
                const uint8_t* p = &rgba[((size_t(n) * 8 + y) * 16 + x) * 4];
                ASSERT_EQ(p[0], 200 - n) << n << " " << x << "," << y;
                ASSERT_EQ(p[1], y * 4) << n << " " << x << "," << y;
                ASSERT_EQ(p[2], x * 4 + n);
            }
        }
    }
}

TEST_F(AviWriterTest, FailuresAreAnswered) {
    AviWriter writer;
    EXPECT_EQ(writer.create(m_folder.file("no/such/folder/a.avi")), AviStatus::OpenFailed);
    // Linux lets /dev/full be opened but fails each write to it with ENOSPC, which separates a
    // failed write from a failed open. The same writer is used again after its first create
    // failed.
    ASSERT_EQ(writer.create("/dev/full"), AviStatus::WriteFailed);
    int video = -1;
    EXPECT_EQ(writer.addVideo({4, 4}, &video), AviStatus::Failed);
    // The stream refused in between does not hide the first error: close still answers the failed
    // write.
    EXPECT_EQ(writer.close(), AviStatus::WriteFailed);

    AviWriter sound;
    ASSERT_EQ(sound.create(m_folder.file("b.avi")), AviStatus::Ok);
    int audio = -1;
    ASSERT_EQ(sound.addVideo({4, 4}, &video), AviStatus::Ok);
    ASSERT_EQ(sound.addAudio({2, 44100, 16}, &audio), AviStatus::Ok);
    int16_t samples[6] = {};
    EXPECT_EQ(sound.writeAudio(audio, samples, 6), AviStatus::BadParam);  // one and a half blocks
    // Eight bytes are two whole blocks, so what is refused here is the stream, a video one. The
    // next call passes the same bytes to the audio stream.
    EXPECT_EQ(sound.writeAudio(video, samples, 8), AviStatus::BadParam);
    EXPECT_EQ(sound.writeAudio(audio, samples, 8), AviStatus::Ok);
    EXPECT_EQ(sound.close(), AviStatus::Ok);
}

}  // namespace
