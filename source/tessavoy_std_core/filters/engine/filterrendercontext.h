#pragma once

// FilterRenderContext: how one call of a filter's pixel operation is being rendered.
// Made by the stack renderer for each filter and pass and by a compound for each of
// its sub-filters. A filter may also be called with no context at all (looks and
// composite filters call their members' kernels on bare images): no region, no mask.

struct RenderRegion;
class ImageModSelector;

struct FilterRenderContext
{
    RenderRegion* region = nullptr; // null when the render has no region
    ImageModSelector* mask = nullptr; // one selector, a combination of several, or null
    int frame = 0; // frame number of the render; 0 for stills
    int pass = 0; // 0 .. passCount - 1; -1 for the sub-filters of a compound
};

// What a kernel reads of a context that may be missing.
inline ImageModSelector* contextMask(const FilterRenderContext* ctx)
{
    return ctx ? ctx->mask : nullptr;
}
inline RenderRegion* contextRegion(const FilterRenderContext* ctx)
{
    return ctx ? ctx->region : nullptr;
}
