#pragma once

// The reader of the plug-in host's edit requests. In plug-in mode the host writes one
// request a line on our standard input (utilities/pluginrequest.h); a reader on its own
// detached thread echoes every line to standard output and hands each request to the
// main window on the GUI thread as queued calls: load the filter (an empty path empties
// the tray), open the image, take the id, in that order, after every call of the
// requests before it.
//
// The channel is what reader and window share. The window closes it in its destructor;
// from then on the reader posts and prints nothing, so no call reaches a window that is
// gone and "pluginexited" stays the last line. At most kMaxPendingPluginRequests
// requests wait for the GUI thread at once; a host that writes faster is held back by
// the reader instead of filling the event queue.

#include "utilities/pluginrequest.h"

#include <QString>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

constexpr int kMaxPendingPluginRequests = 64;
constexpr std::size_t kMaxPluginRequestLine = 65536;

struct PluginRequestHandlers
{
    std::function<void(const QString& path)> loadFilter;
    std::function<void(const QString& path)> openMedia;
    std::function<void(const GrowString& id)> setRequestId;
};

class PluginRequestChannel : public std::enable_shared_from_this<PluginRequestChannel>
{
public:
    // The handlers run on the receiver's thread; out takes the reader's lines. The
    // receiver must close the channel before it is deleted.
    PluginRequestChannel(QObject* receiver, PluginRequestHandlers handlers, std::FILE* out);

    // From now on nothing is posted or printed. Waits for a line being printed.
    void close();
    bool isClosed() const;

    // Writes the line with one formatted write, unless closed; false once closed.
    bool print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void flush();

    // Queues the request's calls to the receiver, first waiting while
    // kMaxPendingPluginRequests are queued; false (nothing queued) once closed.
    bool post(const PluginRequest& request);
    // Requests queued and not yet handled.
    int pending() const;

private:
    void handled();

    mutable std::mutex lock;
    std::condition_variable room;
    bool closed = false;
    int waiting = 0;
    QObject* receiver;
    PluginRequestHandlers handlers;
    std::FILE* out;
};

// The reader's body: reads lines from the descriptor until it ends or the channel is
// closed. A line longer than kMaxPluginRequestLine is read to its end and dropped.
void pluginStdinReader(const std::shared_ptr<PluginRequestChannel>& channel, int descriptor);

// Starts pluginStdinReader on standard input on a detached thread. A host that closes
// our standard output makes later answers fail instead of ending the program.
void startPluginStdinReader(const std::shared_ptr<PluginRequestChannel>& channel);
