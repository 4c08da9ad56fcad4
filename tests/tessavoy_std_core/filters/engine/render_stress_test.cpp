#include "filters/engine/processedimagestate.h"

#include "renderfilters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

namespace {

// Turns a hang into a failure: aborts unless disarmed in time.
class Watchdog
{
public:
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              if (disarmed_.get_future().wait_for(limit) == std::future_status::timeout) {
                  std::fprintf(stderr, "render stress test hung\n");
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        disarmed_.set_value();
        thread_.join();
    }

private:
    std::promise<void> disarmed_;
    std::thread thread_;
};

} // namespace

TEST(ProcessedImageStateStress, CancelsAndRestartsAcrossThreads)
{
    Watchdog watchdog(std::chrono::seconds(60));
    constexpr int kRenderers = 8;
    const auto runFor = std::chrono::milliseconds(1500);

    // One render worker per state, as a display has; a controller thread cancels each
    // state's render and hands its worker the next request, as the owners do.
    struct Renderer
    {
        Stack stack;
        ProcessedImageState state{true, 256};
        FloatImage source = picture(96, 64);
        std::mutex requestLock;
        std::condition_variable requestReady;
        int pending = -1; // the next request's number, -1 when none
        bool stop = false;
        int renders = 0;
        int cancelled = 0;
    };
    std::vector<std::unique_ptr<Renderer>> renderers;
    for (int r = 0; r < kRenderers; ++r) {
        auto renderer = std::make_unique<Renderer>();
        for (int i = 0; i < 4; ++i)
            renderer->stack.add(1.0f + i + r);
        // A render long enough for cancels to land inside it, between two filters.
        renderer->stack.probes[1]->onRun = [](const FilterRenderContext*) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        renderers.push_back(std::move(renderer));
    }

    std::vector<std::thread> workers;
    for (int r = 0; r < kRenderers; ++r) {
        workers.emplace_back([&, r] {
            Renderer& me = *renderers[r];
            auto* first = static_cast<CountingFilter*>(me.stack.list[0]);
            auto* last = static_cast<CountingFilter*>(me.stack.list[3]);
            FloatImage target;
            for (;;) {
                int n;
                {
                    std::unique_lock<std::mutex> lock(me.requestLock);
                    me.requestReady.wait(lock, [&] { return me.pending >= 0 || me.stop; });
                    if (me.pending < 0)
                        return;
                    n = me.pending;
                    me.pending = -1;
                }
                // Mostly only the last filter changes, so the cache is stored and used;
                // now and then the first one does, which drops it.
                last->setAmount(static_cast<float>(n % 17));
                if (n % 7 == 0)
                    first->setAmount(static_cast<float>(n % 5));
                me.state.start(me.stack.list, &me.source, &target, n, nullptr);
                std::lock_guard<std::mutex> lock(me.state.stateLock);
                EXPECT_TRUE(me.state.done);
                ++me.renders;
                if (!me.state.finished)
                    ++me.cancelled;
            }
        });
    }

    const auto deadline = std::chrono::steady_clock::now() + runFor;
    for (int n = 0; std::chrono::steady_clock::now() < deadline; ++n) {
        Renderer& renderer = *renderers[n % kRenderers];
        if (n % 5 == 4)
            renderer.state.clearCache();
        else
            renderer.state.cancelAndWait();
        {
            std::lock_guard<std::mutex> lock(renderer.requestLock);
            renderer.pending = n;
        }
        renderer.requestReady.notify_one();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    for (auto& renderer : renderers) {
        {
            std::lock_guard<std::mutex> lock(renderer->requestLock);
            renderer->stop = true;
        }
        renderer->requestReady.notify_one();
    }
    for (std::thread& t : workers)
        t.join();

    int cancelled = 0;
    for (const auto& renderer : renderers) {
        EXPECT_GT(renderer->renders, 0);
        cancelled += renderer->cancelled;
        // Whatever the cancels left behind, the next render is right.
        auto* last = static_cast<CountingFilter*>(renderer->stack.list[3]);
        for (float a : {100.0f, 101.0f, 102.0f}) {
            last->setAmount(a);
            FloatImage target;
            renderer->state.start(renderer->stack.list, &renderer->source, &target, 0, nullptr);
            EXPECT_TRUE(renderer->state.finished);
            EXPECT_FALSE(renderer->state.isBusy());
            EXPECT_TRUE(identical(target, renderer->stack.direct(renderer->source)));
        }
    }
    EXPECT_GT(cancelled, 0);
}
