// race_frames.h -- a race page ridden frame by frame with every frame drawn
// as the canvas draws it, and what the tests of both racing programs check
// on each: the road reaching the page's bottom row, no rival or board left
// out that would show, and the frame rate and [DEMO] labels on every frame,
// showing the last period's figure, clear of the HUD line and the buttons
#pragma once

#include "racing/framework/race_page.h"
#include "racing/framework/testing/key_script.h"

#include "racing/engine/sprite.h"

#include "engine/base/vector.h"
#include "engine/platform/back_buffer.h"
#include "engine/platform/image.h"
#include "engine/scene/3d/group3d.h"
#include "engine/scene/3d/mesh.h"

#include <os/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace racing_test {

// The race ridden by the key events as its program rides it (rideRace),
// each frame drawn: `decide(ms)` before the frame, `afterScenes(image)` once
// the scenes are drawn, `afterFrame(image)` once the page has drawn over
// them (track map, HUD line, labels). The race's end time, as rideRace.
template <class Fixture, class Decide, class AfterScenes, class AfterFrame>
int rideDrawn(Fixture& race, std::vector<KeyEvent>& events, Decide decide, AfterScenes afterScenes,
              AfterFrame afterFrame, int limitMs = 130000)
{
    struct Frames
    {
        decltype(Fixture::page) page;
        std::u16string& restartedWith;
        AfterScenes& afterScenes;
        AfterFrame& afterFrame;

        void frame(float dt)
        {
            page->update(dt);
            page->renderScenes();
            Image& image = *page->getBackBuffer()->getImage();
            afterScenes(image);
            page->afterFrame(dt);
            if (restartedWith.empty())
                afterFrame(image);
        }
    } frames{race.page, race.restartedWith, afterScenes, afterFrame};
    return rideRace(frames, events, decide, limitMs);
}

// The image's pixels as stored, row after row (without what pads a row).
inline std::vector<uint8_t> bytesOfImage(const Image& image)
{
    std::vector<uint8_t> out;
    const size_t row = size_t(image.width) * size_t(image.bytesPerPixel);
    out.reserve(row * size_t(image.height));
    for (int y = 0; y < image.height; ++y)
        out.insert(out.end(), image.getPixelAddress(0, y), image.getPixelAddress(0, y) + row);
    return out;
}

// The pixels in which the two images differ.
inline int pixelsDiffering(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int bytesPerPixel)
{
    int n = 0;
    for (size_t i = 0; i + size_t(bytesPerPixel) <= a.size(); i += size_t(bytesPerPixel))
        n += std::memcmp(&a[i], &b[i], size_t(bytesPerPixel)) != 0;
    return n;
}

inline std::vector<uint32_t> pixelsOfImage(const Image& image)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            out.push_back(image.colorAt(x, y) & 0xFFFFFF);
    return out;
}

// Pixels of the image's bottom row in the colour (within what a 16-bit
// picture loses of it).
inline int bottomRowIn(const Image& image, uint32_t colour)
{
    auto near = [&](uint32_t p) {
        for (int shift : {0, 8, 16})
            if (std::abs(int(p >> shift & 255) - int(colour >> shift & 255)) > 8)
                return false;
        return true;
    };
    int n = 0;
    for (int x = 0; x < image.width; ++x)
        n += near(image.colorAt(x, image.height - 1) & 0xFFFFFF);
    return n;
}

// The frames of a race from the first drawn with the camera over the road
// (a face of the track under it), and those of them whose bottom row is at
// least half the background colour: the road ending short of the page's
// bottom. (The start view stands 100 behind the player, on a bend beside the
// road, where the ground is the background, until the camera closes in.)
struct ShortRoad
{
    int endMs = -1; // when the race ended (-1: it did not)
    int frames = 0, checked = 0;
    std::vector<int> bare; // the frames' numbers
};

template <class Fixture>
ShortRoad rideCheckingTheRoad(Fixture& race, std::vector<KeyEvent>& events)
{
    ShortRoad seen;
    auto& page = *race.page;
    auto check = [&](const Image& image) {
        const Vector3& eye = page.camera->position;
        Vector3 below(eye.x, 1.0e6f, eye.z), normal;
        if (seen.checked > 0 || (page.ground && page.ground->findGround(below, normal)))
        {
            ++seen.checked;
            if (2 * bottomRowIn(image, page.backgroundColour) >= image.width)
                seen.bare.push_back(seen.frames);
        }
        ++seen.frames;
    };
    auto nothing = [](const Image&) {};
    seen.endMs = rideDrawn(
        race, events, [](int) {}, check, nothing);
    return seen;
}

// The race finished, and in every frame from the camera's first over the
// road (the first few) the road reached the page's bottom row.
inline void expectTheRoadToTheBottom(const ShortRoad& seen)
{
    EXPECT_GT(seen.endMs, 0) << "the race did not finish";
    EXPECT_GT(seen.frames, 1000);
    EXPECT_GT(seen.checked, seen.frames - 10) << seen.checked << " of " << seen.frames;
    EXPECT_TRUE(seen.bare.empty()) << seen.bare.size() << " of " << seen.checked
                                   << " frames show the background along the bottom row, the first "
                                   << seen.bare.front();
}

// Whether the road mesh draws segment k of the track's n: the faces of k
// join its eight vertices to the next segment's, and the mesh draws the
// vertex range [rangeStart, rangeEnd) (with start > end every vertex but
// those of [end, start)).
inline bool roadDrawsSegment(const Mesh& road, int k, int n)
{
    if (!road.rangeEnabled)
        return true;
    auto inside = [&](int i) {
        return road.rangeStart > road.rangeEnd ? !(i >= road.rangeEnd && i < road.rangeStart)
                                               : (i >= road.rangeStart && i < road.rangeEnd);
    };
    for (int v = 0; v < 16; ++v)
        if (!inside((8 * k + v) % (8 * n)))
            return false;
    return true;
}

// What the frames of a race left out: the frames in which a rival or a
// board that the page hid, standing on the road the page draws or on the
// `margin` segments behind its end (behind the camera), would change a
// pixel if drawn, and the largest share of the page it would change.
struct LeftOut
{
    int endMs = -1; // when the race ended (-1: it did not)
    int frames = 0;
    std::vector<int> rivals, boards; // the frames' numbers
    float largestShare = 0.0f;
};

template <class Fixture>
LeftOut rideDrawingWhatWasLeftOut(Fixture& race, std::vector<KeyEvent>& events, int margin)
{
    LeftOut seen;
    auto& page = *race.page;
    const int n = page.track.segmentCount;
    // The segments of the road drawn and those just behind its end, away
    // from where the camera looks.
    auto segmentsToDraw = [&] {
        std::vector<bool> wanted(size_t(n), false);
        for (int k = 0; k < n; ++k)
            wanted[size_t(k)] = roadDrawsSegment(*page.trackMesh, k, n);
        Vector3 ahead;
        ahead.setDifference(page.player->nextPoint, page.player->point);
        const Matrix4& view = page.camera->getViewMatrix();
        const bool facingBack = ahead.x * view.m[8] + ahead.y * view.m[9] + ahead.z * view.m[10] <= 0.0f;
        const int step = facingBack ? 1 : -1;
        int k = page.player->segment;
        for (int walked = 0; walked < n && wanted[size_t(k)]; ++walked)
            k = ((k + step) % n + n) % n;
        for (int more = 0; more < margin; ++more, k = ((k + step) % n + n) % n)
            wanted[size_t(k)] = true;
        return wanted;
    };
    auto check = [&](Image& image) {
        const std::vector<bool> wanted = segmentsToDraw();
        std::vector<Group3D*> rivals, boards;
        for (const auto* racer : page.racers)
            if (racer->model && !racer->model->visible && wanted[size_t(racer->segment)])
                rivals.push_back(racer->model);
        for (const auto& board : page.billboards)
            if (!board.model->visible && wanted[size_t(board.segment)])
                boards.push_back(board.model);
        if (rivals.empty() && boards.empty())
        {
            ++seen.frames;
            return;
        }
        const std::vector<uint8_t> shown = bytesOfImage(image);
        // The pixels the models change, drawn with the frame.
        auto changedBy = [&](const std::vector<Group3D*>& hidden) {
            if (hidden.empty())
                return 0;
            for (Group3D* model : hidden)
                model->visible = 1;
            page.renderScenes();
            for (Group3D* model : hidden)
                model->visible = 0;
            const int changed = pixelsDiffering(bytesOfImage(image), shown, image.bytesPerPixel);
            seen.largestShare = std::max(seen.largestShare, float(changed) / float(image.width * image.height));
            return changed;
        };
        const bool rivalShows = changedBy(rivals) > 0, boardShows = changedBy(boards) > 0;
        if (rivalShows)
            seen.rivals.push_back(seen.frames);
        if (boardShows)
            seen.boards.push_back(seen.frames);
        if (rivalShows || boardShows)
            page.renderScenes(); // the frame as the page drew it, for what it draws over it
        ++seen.frames;
    };
    auto nothing = [](const Image&) {};
    seen.endMs = rideDrawn(
        race, events, [](int) {}, check, nothing);
    return seen;
}

// The race finished, and in none of its frames would drawing a rival or a
// board that was left out change a pixel.
inline void expectNothingLeftOut(const LeftOut& seen)
{
    EXPECT_GT(seen.endMs, 0) << "the race did not finish";
    EXPECT_GT(seen.frames, 1000);
    EXPECT_TRUE(seen.rivals.empty()) << "in " << seen.rivals.size() << " of " << seen.frames
                                     << " frames a rival left out would show, the first " << seen.rivals.front();
    EXPECT_TRUE(seen.boards.empty()) << "in " << seen.boards.size() << " of " << seen.frames
                                     << " frames a board left out would show, the first " << seen.boards.front();
    EXPECT_EQ(seen.largestShare, 0.0f) << "of the page";
}

// A segment 3 to 9 behind the player that the page draws but that is out
// of the race's window, where rivals meet others (-1: none).
inline int segmentDrawnBehindTheRace(const racing::RacePage& page)
{
    const int n = page.track.segmentCount, s = page.player->segment;
    for (int back = 3; back < 10; ++back)
        if (const int k = (s - back + n) % n; page.roadWindow.contains(k) && !page.window.contains(k))
            return k;
    return -1;
}

// What the drawn racers showed in the frames of a race: the racer-frames
// in which a racer drawn on the ground stood otherwise than the lean rule
// gives for its steering, speed and ground in that frame (its up turned from
// the ground's normal by the lean along its own x, settling halfway), those
// whose pose did not fit the lean, and the largest miss. Measured alongside:
// the frames in which other racers and boards covered more than
// a quarter of the player's vehicle, and the longest run of them.
struct DrawnPoses
{
    int endMs = -1; // when the race ended (-1: it did not)
    int frames = 0;
    int posed = 0;                      // racer-frames checked
    std::vector<int> tilted, otherPose; // the frames' numbers, once a racer
    float largestMissDegrees = 0.0f;
    int covered = 0, longestCovered = 0;
};

// The up a racer leaning by `lean` along its x axis `across` settles to on
// ground of the normal: halfway between the two.
inline Vector3 settledUp(float lean, const Vector3& across, const Vector3& normal)
{
    Vector3 up(lean * across.x + normal.x, lean * across.y + normal.y, lean * across.z + normal.z);
    up.normalize();
    return up;
}

// `leanOf(racer)` the lean the racer's game gives for its steering and speed;
// `poseFits(racer, lean)` whether what the racer shows (the rider's pose)
// fits it. A miss of the up beyond `toleranceDegrees` counts (the racer
// leans along its x axis as it was before the lean and turns after it: the
// axis the frame shows is off by up to a few degrees where the lean swings
// far in one step).
template <class Fixture, class LeanOf, class PoseFits>
DrawnPoses rideCheckingDrawnPoses(Fixture& race, std::vector<KeyEvent>& events, LeanOf leanOf, PoseFits poseFits,
                                  float toleranceDegrees)
{
    DrawnPoses seen;
    auto& page = *race.page;
    int run = 0;
    auto check = [&](Image& image) {
        bool tilted = false, otherPose = false;
        for (const auto* racer : page.racers)
        {
            if (!racer->model || !racer->model->visible || !racer->grounded || racer->motion.falling ||
                racer->groundNormal.y <= 0.75f)
                continue;
            ++seen.posed;
            const float lean = leanOf(*racer);
            Vector3 across, up;
            racer->model->matrix.transformVectorTo(Vector3(1.0f, 0.0f, 0.0f), across);
            racer->model->matrix.transformVectorTo(Vector3(0.0f, 1.0f, 0.0f), up);
            up.normalize();
            const Vector3 wanted = settledUp(lean, across, racer->groundNormal);
            const float miss = std::acos(std::clamp(up.dot(wanted), -1.0f, 1.0f)) * 57.29578f;
            seen.largestMissDegrees = std::max(seen.largestMissDegrees, miss);
            tilted = tilted || miss > toleranceDegrees;
            otherPose = otherPose || !poseFits(*racer, lean);
        }
        if (tilted)
            seen.tilted.push_back(seen.frames);
        if (otherPose)
            seen.otherPose.push_back(seen.frames);
        ++seen.frames;
        // The player's pixels as drawn, and all of them with no other racer
        // or board drawn: each the pixels its model changes.
        Group3D* player = page.player->model;
        const std::vector<uint8_t> shown = bytesOfImage(image);
        auto withoutPlayer = [&] {
            player->visible = 0;
            page.renderScenes();
            player->visible = 1;
            return bytesOfImage(image);
        };
        const int showing = pixelsDiffering(shown, withoutPlayer(), image.bytesPerPixel);
        std::vector<Group3D*> others;
        for (const auto* racer : page.racers)
            if (racer != page.player && racer->model && racer->model->visible)
                others.push_back(racer->model);
        for (const auto& board : page.billboards)
            if (board.model->visible)
                others.push_back(board.model);
        for (Group3D* model : others)
            model->visible = 0;
        page.renderScenes();
        const std::vector<uint8_t> alone = bytesOfImage(image);
        const int whole = pixelsDiffering(alone, withoutPlayer(), image.bytesPerPixel);
        for (Group3D* model : others)
            model->visible = 1;
        page.renderScenes(); // the frame as the page drew it, for what it draws over it
        run = whole > 0 && 4 * (whole - showing) > whole ? run + 1 : 0;
        seen.covered += run > 0;
        seen.longestCovered = std::max(seen.longestCovered, run);
    };
    auto nothing = [](const Image&) {};
    seen.endMs = rideDrawn(
        race, events, [](int) {}, check, nothing);
    return seen;
}

// The race finished, and every racer drawn on the ground in every frame
// stood and posed as the lean rule gives for that frame.
inline void expectEveryDrawnRacerPosed(const DrawnPoses& seen)
{
    EXPECT_GT(seen.endMs, 0) << "the race did not finish";
    EXPECT_GT(seen.frames, 1000);
    EXPECT_GT(seen.posed, seen.frames);
    EXPECT_TRUE(seen.tilted.empty()) << "in " << seen.tilted.size() << " of " << seen.frames
                                     << " frames a drawn racer stood off its lean, the first " << seen.tilted.front()
                                     << ", by up to " << seen.largestMissDegrees << " degrees";
    EXPECT_TRUE(seen.otherPose.empty()) << "in " << seen.otherPose.size() << " of " << seen.frames
                                        << " frames a drawn racer's pose did not fit its lean, the first "
                                        << seen.otherPose.front();
}

// A button of the page's GUI scene as a rectangle of the page (empty when
// there is none or it is hidden).
inline RECT buttonRect(const racing::RacePage& page, const char16_t* name)
{
    const racing::Sprite* b = page.guiScene ? page.guiScene->findChild(name) : nullptr;
    if (!b || !b->visible)
        return RECT{0, 0, 0, 0};
    const int x = page.guiScene->x + b->x, y = page.guiScene->y + b->y;
    return RECT{x, y, x + b->width, y + b->height};
}

// The rows of the HUD line with its shadow: from the top to its shadow's
// last row ((4, hudTop) and (5, hudTop + 1) in the HUD font).
inline int hudLineBottom(racing::RacePage& page)
{
    HDC dc = page.backBufferDC();
    HGDIOBJ old = SelectObject(dc, page.hudFont);
    SIZE cell{};
    GetTextExtentPoint32W(dc, u"0", 1, &cell);
    SelectObject(dc, old);
    return page.hudTop + 1 + cell.cy;
}

// What an exercise race (the player on autopilot) with the frame rate shown
// showed in its frames after the first measuring window closed: frames
// without the frame rate (left half) or without [DEMO] (right half), label
// pixels on a button or on the HUD line's rows, HUD line pixels on a
// button, and frames whose figure was not the one measured over the last
// window.
struct LabelFrames
{
    int frames = 0;
    int withoutRate = 0, withoutDemo = 0;
    int onButtons = 0, onHudLine = 0;
    int hudOnButtons = 0;
    int otherFigure = 0;
};

template <class Fixture>
LabelFrames rideWatchingTheLabels(Fixture& race, int limitMs)
{
    auto& page = *race.page;
    page.showFrameRate = true;
    const RECT buttons[2] = {buttonRect(page, u"btnExitRacing"), buttonRect(page, u"fpsButton")};
    LabelFrames seen;
    // The figure of the last window closed before the frame (the frame
    // timer's own, read before the frame's tick).
    float measured = 0.0f;
    auto beforeFrame = [&](int) { measured = page.frameTimer.fpsExact; };
    auto check = [&](Image& image) {
        if (measured <= 0.0f)
            return;
        ++seen.frames;
        const std::vector<uint32_t> shown = pixelsOfImage(image);
        // The same frame without the labels and the HUD line, without the
        // labels, then with the measured figure.
        page.renderScenes();
        HDC dc = page.backBufferDC();
        if (page.trackMap)
            page.trackMap->draw(dc);
        const std::vector<uint32_t> scenes = pixelsOfImage(image);
        page.drawHud(dc);
        const std::vector<uint32_t> bare = pixelsOfImage(image);
        const int hudBottom = hudLineBottom(page);
        for (size_t i = 0; i < bare.size(); ++i)
            if (bare[i] != scenes[i])
            {
                const int x = int(i % size_t(image.width)), y = int(i / size_t(image.width));
                for (const RECT& b : buttons)
                    seen.hudOnButtons += x >= b.left && x < b.right && y >= b.top && y < b.bottom;
            }
        const float figure = page.frameRateShown;
        page.frameRateShown = measured;
        page.drawFrameRate(dc);
        page.frameRateShown = figure;
        seen.otherFigure += pixelsOfImage(image) != shown;
        int left = 0, right = 0, onButtons = 0, onHud = 0;
        for (size_t i = 0; i < shown.size(); ++i)
        {
            if (shown[i] == bare[i])
                continue;
            const int x = int(i % size_t(image.width)), y = int(i / size_t(image.width));
            (x < image.width / 2 ? left : right) += 1;
            for (const RECT& b : buttons)
                onButtons += x >= b.left && x < b.right && y >= b.top && y < b.bottom;
            onHud += y < hudBottom;
        }
        seen.withoutRate += left == 0;
        seen.withoutDemo += right == 0;
        seen.onButtons += onButtons;
        seen.onHudLine += onHud;
    };
    std::vector<KeyEvent> none;
    auto nothing = [](const Image&) {};
    rideDrawn(race, none, beforeFrame, nothing, check, limitMs);
    return seen;
}

// Both labels on every frame, with the figure measured, on no button and
// not on the HUD line.
inline void expectTheLabelsOnEveryFrame(const LabelFrames& seen)
{
    EXPECT_GT(seen.frames, 200);
    EXPECT_EQ(seen.withoutRate, 0);
    EXPECT_EQ(seen.withoutDemo, 0);
    EXPECT_EQ(seen.otherFigure, 0);
    EXPECT_EQ(seen.onButtons, 0);
    EXPECT_EQ(seen.onHudLine, 0);
    EXPECT_EQ(seen.hudOnButtons, 0);
}

} // namespace racing_test
