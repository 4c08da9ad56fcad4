/*
 * Carries requests from a blocking reader thread to the receiver's thread. The reader echoes and
 * parses each line, then post() queues the handler calls and counts the request until handled()
 * runs behind them. One mutex guards the closed flag, the count and the output, so closing takes
 * effect between two operations and never inside one.
 */
#include "pluginrequestreader.h"

#include "platform/linereader.h"

#include <QMetaObject>
#include <QObject>

#include <cstdarg>
#include <cstring>
#include <string>
#include <thread>

PluginRequestChannel::PluginRequestChannel(QObject* receiver, PluginRequestHandlers handlers, std::FILE* out)
    : receiver(receiver)
    , handlers(std::move(handlers))
    , out(out)
{
}

void PluginRequestChannel::close()
{
    std::lock_guard<std::mutex> hold(lock);
    closed = true;
    // Wakes a reader that sleeps in post() for lack of room; it then sees closed and gives up.
    room.notify_all();
}

bool PluginRequestChannel::isClosed() const
{
    std::lock_guard<std::mutex> hold(lock);
    return closed;
}

bool PluginRequestChannel::print(const char* format, ...)
{
    std::lock_guard<std::mutex> hold(lock);
    // Tested under the same lock as the write, so no line can start once close() has returned.
    if (closed)
        return false;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(out, format, arguments);
    va_end(arguments);
    return true;
}

void PluginRequestChannel::flush()
{
    std::lock_guard<std::mutex> hold(lock);
    if (!closed)
        std::fflush(out);
}

int PluginRequestChannel::pending() const
{
    std::lock_guard<std::mutex> hold(lock);
    return waiting;
}

void PluginRequestChannel::handled()
{
    // Runs on the receiver's thread as the last queued call of a request.
    std::lock_guard<std::mutex> hold(lock);
    --waiting;
    room.notify_all();
}

bool PluginRequestChannel::post(const PluginRequest& request)
{
    std::unique_lock<std::mutex> hold(lock);
    // The wait releases the lock, which lets handled() and close() in. With 64 requests waiting,
    // the next one sleeps until the count drops to 63.
    room.wait(hold, [this] { return closed || waiting < kMaxPendingPluginRequests; });
    // The receiver is deleted only after it closed the channel, which takes this lock;
    // calls already queued to it are then dropped by Qt with the receiver.
    if (closed)
        return false;
    // Counts requests, not calls: one request queues two to four calls but is taken off once, by
    // handled().
    ++waiting;
    // Each call holds the channel, which the reader may have let go of by then.
    const std::shared_ptr<PluginRequestChannel> self = shared_from_this();
    const QString filter = request.hasFilter ? QString::fromUtf8(request.filter.c_str()) : QString();
    // Queued even without a filter, then with an empty path. Qt delivers queued calls to one
    // receiver in the order they were posted, which keeps filter, image and id in sequence.
    QMetaObject::invokeMethod(receiver, [self, filter] { self->handlers.loadFilter(filter); }, Qt::QueuedConnection);
    if (request.hasImage) {
        const QString image = QString::fromUtf8(request.image.c_str());
        QMetaObject::invokeMethod(receiver, [self, image] { self->handlers.openMedia(image); }, Qt::QueuedConnection);
    }
    if (request.hasId) {
        const GrowString id = request.id;
        QMetaObject::invokeMethod(receiver, [self, id] { self->handlers.setRequestId(id); }, Qt::QueuedConnection);
    }
    // The last call of the request makes room for the next.
    QMetaObject::invokeMethod(receiver, [self] { self->handled(); }, Qt::QueuedConnection);
    return true;
}

void pluginStdinReader(const std::shared_ptr<PluginRequestChannel>& channel, int descriptor)
{
    channel->print(descriptorIsTerminal(descriptor) ? "stdin is a terminal\n" : "stdin is a file or a pipe\n");
    channel->print("PLUGIN LOOKING FOR SOMETHING FROM STDIN\n");
    channel->flush();
    LineReader lines(descriptor, kMaxPluginRequestLine);
    std::string line;
    for (LineReader::Result result; (result = lines.next(line)) != LineReader::kEnd;) {
        if (result == LineReader::kTooLong) {
            if (!channel->print("   and got a line longer than %zu bytes, dropped\n", kMaxPluginRequestLine))
                return;
            continue;
        }
        // The line goes in as an argument, not as the format, so percent signs in it are printed
        // as they are.
        if (!channel->print("   and got %s\n", escapedForEcho(line).c_str()))
            return;
        PluginRequest request;
        // A line that does not parse is echoed and skipped; only a closed channel ends the loop
        // here.
        if (parsePluginRequest(line, request) && !channel->post(request))
            return;
    }
    channel->print("   and FAILING %s!!!!\n", std::strerror(0));
    channel->print("PLUGIN DONE LOOKING FOR SOMETHING FROM STDIN\n");
}

void startPluginStdinReader(const std::shared_ptr<PluginRequestChannel>& channel)
{
    ignoreBrokenPipes();
    // The thread holds its own shared pointer, so the channel lives as long as the reader does.
    std::thread([channel] { pluginStdinReader(channel, 0); }).detach();
}
