/*
 * Runs pluginStdinReader on its own thread against a pipe and checks which handler calls come out
 * and what it prints. A test writes bytes into the pipe, the reader puts requests on a
 * PluginRequestChannel, and the handlers run when the test's thread processes Qt events, so that
 * thread plays the window. ReaderRun holds both pipe ends, the recorded calls and a temporary
 * output file. Calls and output are compared only after the reader has ended, in most tests
 * through finish(), which closes the input, drains the queue and joins.
 */
#include "pluginrequestreader.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// A receiver standing for the main window, the calls it got, and a reader on a pipe.
class ReaderRun
{
public:
    ReaderRun()
    {
        out = std::tmpfile();
        receiver = std::make_unique<QObject>();
        PluginRequestHandlers handlers;
        handlers.loadFilter = [this](const QString& path) { calls.push_back("filter " + path.toStdString()); };
        handlers.openMedia = [this](const QString& path) { calls.push_back("image " + path.toStdString()); };
        handlers.setRequestId = [this](const GrowString& id) { calls.push_back(std::string("id ") + id.c_str()); };
        channel = std::make_shared<PluginRequestChannel>(receiver.get(), handlers, out);
        int ends[2];
        if (::pipe(ends) == 0) {
            readEnd = ends[0];
            writeEnd = ends[1];
        }
        // The thread starts last because its lambda uses channel and readEnd. done is set after
        // the reader returns, which tells an ended reader from one that is merely waiting.
        reader = std::thread([this] {
            pluginStdinReader(channel, readEnd);
            done = true;
        });
    }
    ~ReaderRun()
    {
        // Closing first frees a reader held back by a full queue.
        channel->close();
        // End of input frees a reader blocked on the empty pipe, so the join below can't hang.
        endInput();
        if (reader.joinable())
            reader.join();
        ::close(readEnd);
        std::fclose(out);
    }

    void write(const std::string& bytes)
    {
        // A pipe may take fewer bytes than offered, so each round goes on where the last one
        // stopped.
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::write(writeEnd, bytes.data() + at, bytes.size() - at);
            if (n <= 0)
                return;
            at += static_cast<std::size_t>(n);
        }
    }
    void endInput()
    {
        if (writeEnd >= 0)
            ::close(writeEnd);
        // The -1 lets finish() and the destructor both come here without closing the same
        // descriptor twice.
        writeEnd = -1;
    }
    // Runs the GUI side until the reader has ended and every call it queued was made.
    void finish()
    {
        endInput();
        // An ended reader may leave calls queued, and an empty queue may just mean it is between
        // lines, so both are tested. done is read first: once it is true the reader adds nothing
        // more.
        while (!done || channel->pending() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        reader.join();
    }
    template <typename Condition>
    static bool waitFor(Condition condition)
    {
        for (int i = 0; i < 20000 && !condition(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return condition();
    }
    std::string output()
    {
        // The reader prints to this same file, so call this after it has ended: rewinding moves
        // the position it would write at.
        std::fflush(out);
        std::string text;
        std::rewind(out);
        for (int c; (c = std::fgetc(out)) != EOF;)
            text += static_cast<char>(c);
        return text;
    }

    std::FILE* out = nullptr;
    std::unique_ptr<QObject> receiver;
    std::vector<std::string> calls;
    std::shared_ptr<PluginRequestChannel> channel;
    int readEnd = -1;
    int writeEnd = -1;
    std::atomic<bool> done{false};
    std::thread reader;
};

constexpr char kBanner[] = "stdin is a file or a pipe\nPLUGIN LOOKING FOR SOMETHING FROM STDIN\n";
// Printed when the input ends by itself; a closed channel leaves it out, as the last test shows.
constexpr char kClosing[] = "   and FAILING Success!!!!\nPLUGIN DONE LOOKING FOR SOMETHING FROM STDIN\n";

TEST(PluginRequestReader, RequestsReachTheWindowInOrder)
{
    ReaderRun run;
    run.write("pluginrequestedit -filter \"/d/a b.tlf\" -id 7\n"
              "pluginrequestedit -image x.jpg -filter y.tlf\n"
              "Pluginrequestedit -id 8\n"
              "pluginrequestedit -id 9\x1B]0;x\x07\n"
              "pluginrequestedit -filter \"bad\xFF\" -id 10\n"
              "pluginrequestedit -id 9");
    run.finish();
    // The second line's filter is called before its image although typed after it. The capital P
    // gets no call. The lines with control characters and with a byte that isn't UTF-8 add one
    // empty filter between them and no id, and the last line counts without a newline.
    EXPECT_EQ(run.calls, (std::vector<std::string>{"filter /d/a b.tlf", "id 7", "filter y.tlf", "image x.jpg",
                             "filter ", "filter ", "id 9"}));
    EXPECT_EQ(run.output(), std::string(kBanner)
                                + "   and got pluginrequestedit -filter \"/d/a b.tlf\" -id 7\n"
                                  "   and got pluginrequestedit -image x.jpg -filter y.tlf\n"
                                  "   and got Pluginrequestedit -id 8\n"
                                  "   and got pluginrequestedit -id 9\\x1B]0;x\\x07\n"
                                  "   and got pluginrequestedit -filter \"bad\xFF\" -id 10\n"
                                  "   and got pluginrequestedit -id 9\n"
                                + kClosing);
}

TEST(PluginRequestReader, HugeLineIsDroppedInBoundedMemory)
{
    // ru_maxrss is a peak, so the difference is what this test added: under 64 MiB while 1024
    // blocks of 1 MiB arrive as one line.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    ReaderRun run;
    std::thread writer([&run] {
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 1024; ++i)
            run.write(block);
        run.write("\npluginrequestedit -id 5\n");
        run.endInput();
    });
    writer.join();
    run.finish();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes";
    EXPECT_EQ(run.calls, (std::vector<std::string>{"filter ", "id 5"}));
    EXPECT_EQ(run.output(), std::string(kBanner) + "   and got a line longer than 65536 bytes, dropped\n"
                                + "   and got pluginrequestedit -id 5\n" + kClosing);
}

TEST(PluginRequestReader, ReaderWaitsWhileTheWindowIsBehind)
{
    ReaderRun run;
    std::string lines;
    for (int i = 0; i < 100; ++i)
        lines += "pluginrequestedit -id " + std::to_string(i) + "\n";
    run.write(lines);
    // No events are processed here, so the queue fills to its limit and stays there.
    ASSERT_TRUE(ReaderRun::waitFor([&run] { return run.channel->pending() == kMaxPendingPluginRequests; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(run.channel->pending(), kMaxPendingPluginRequests);
    EXPECT_FALSE(run.done);
    run.finish();
    ASSERT_EQ(run.calls.size(), 200u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(run.calls[2 * i], "filter ");
        EXPECT_EQ(run.calls[2 * i + 1], "id " + std::to_string(i));
    }
}

TEST(PluginRequestReader, NothingReachesAWindowThatIsGoing)
{
    ReaderRun run;
    run.write("pluginrequestedit -filter a.tlf\n");
    // Waits until the first request is queued, so that closing has a pending call to discard.
    ASSERT_TRUE(ReaderRun::waitFor([&run] { return run.channel->pending() == 1; }));
    // What the window's destructor does: close, then go.
    run.channel->close();
    run.receiver.reset();
    run.write("pluginrequestedit -filter b.tlf\n");
    run.endInput();
    run.reader.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(run.calls.empty());
    EXPECT_EQ(run.output(), std::string(kBanner) + "   and got pluginrequestedit -filter a.tlf\n");
}

} // namespace
