// racer.cpp -- what every racer does alike over its track
#include "racing/framework/racer.h"

#include "racing/engine/model3d.h"
#include "racing/engine/scene3d.h"

#include "engine/base/quaternion.h"
#include "engine/scene/3d/group3d.h"
#include "engine/scene/core/material.h"
#include "engine/scene/core/texture_dictionary.h"

#include <algorithm>
#include <cmath>

namespace racing {

// isPlayer is kept as a 0/1 byte. The race is only pointed to: the racer reads its track, window
// and settings each frame.
Racer::Racer(RaceTrack* race_, bool isPlayer_) : isPlayer(isPlayer_ ? 1 : 0), race(race_) {}

Racer::~Racer() = default; // the model, shadow and puff chips are the scene's

void Racer::coast(float)
{
    // Only the size of the speed counts, so a racer drifting backwards stops too: 9.5 or -9.5
    // become 0, while -12 is kept.
    if (std::fabs(motion.speed) < 10.0f)
        motion.speed = 0.0f;
}

void Racer::place(float speed_, int segment_)
{
    // The segment is stored before placeOnTrack, which places the body on that segment's point
    // with the given speed.
    segment = segment_;
    placeOnTrack(*race->model, motion, segment, 0.0f, speed_);
}

void Racer::showModel()
{
    // Both flags are set here, so a later showDrawn(true) finds drawn already 1 and returns early
    // without re-posing.
    visible = drawn = 1;
    if (model)
        model->visible = 1;
    if (shadow)
        shadow->visible = 1;
}

void Racer::showDrawn(bool shown)
{
    // The puffs are hidden on every hide request, before the early return, even when the racer was
    // already hidden.
    if (!shown)
        fume.hide();
    if (drawn == (shown ? 1 : 0))
        return;
    drawn = shown ? 1 : 0;
    if (model)
        model->visible = drawn;
    if (shadow)
        shadow->visible = drawn;
    if (!shown)
        return;
    // Its step of this frame ran hidden: outside the race's window it did
    // not lean, nor did its wheels and rider move.
    if (!visible)
    {
        leanIntoTurn();
        if (model)
            model->matrix.copyFrom(motion.orientation);
    }
    // showDrawn has no dt of its own, so it uses the dt stored by this frame's moveOnTrack.
    dress(frameDt);
    placeShadow();
}

void Racer::moveOnTrack(float dt, float damping)
{
    frameDt = dt;
    // Cleared each frame; only rideOnGround sets it again, and leanIntoTurn needs it set.
    grounded = 0;
    // The factor is clamped at 0: damping 0.5 at dt 0.04 keeps 98% of the speed, while damping
    // times dt of 1 or more stops the racer.
    motion.speed *= std::max(0.0f, 1.0f - damping * dt);
    // The revs fall by 0.7 a second and never go below 0.
    rev = std::max(0.0f, rev - 0.7f * dt);
    motion.move(dt);
    // The segment is followed before its points are read, so the points belong to where the body
    // now is.
    updateSegment();
    const TrackModel& track = *race->model;
    const int n = track.segmentCount;
    point.copyFrom(track.points[size_t(segment)]);
    // The indices wrap round the closed track: with n = 100, segment 99's next point is 0 and
    // segment 0's previous point is 99.
    nextPoint.copyFrom(track.points[size_t((segment + 1) % n)]);
    previousPoint.copyFrom(track.points[size_t((segment + n - 1) % n)]);
    if (autopilot && race->running)
        autoDrive(dt);
    followTrack();
    motion.rotate(dt);
}

void Racer::updateSegment()
{
    segment = nextSegment(*race, motion.position, segment, !autopilot);
    // The player's visible flag is never changed here. A rival's changes only while the race has a
    // window.
    if (!isPlayer && race->window)
        visible = inVisibleWindow(*race, segment) ? 1 : 0;
}

void Racer::turnWheel(int direction, float dt, float centring)
{
    const float rate = race->steerSensitivity;
    if (direction == 2)
    {
        // Centring shrinks the angle by centring times dt each step until it is under 0.005, then
        // snaps it to 0.
        if (std::fabs(steerAngle) >= 0.005f)
            steerAngle *= std::max(0.0f, 1.0f - centring * dt);
        else
            steerAngle = 0.0f;
    }
    else if (direction == 0)
        steerAngle = std::max(steerAngle - rate * dt, -1.15f);
    else
        steerAngle = std::min(steerAngle + rate * dt, 1.15f);
}

float Racer::autoPedals(float dt, float accelerateBelow)
{
    const float y = turnTowards(motion, nextPoint, dt);
    const float m = std::fabs(y);
    if (m > 0.03f)
        brake(dt);
    else if (m < accelerateBelow && int(m * 100000.0f) % 100 < 50)
        accelerate(dt);
    return y;
}

EdgeResult Racer::keepToEdge()
{
    // The autopilot follows the points, so no edge check is made and offTrack keeps its last
    // value.
    if (autopilot)
        return EdgeResult::OnTrack;
    const EdgeResult edge = keepOnTrack(*race, motion, point, nextPoint, isPlayer != 0, heading, trackDirection);
    offTrack = edge == EdgeResult::OnTrack ? 0 : 1;
    if (edge == EdgeResult::TurnedBack)
        steerAngle = 0.0f;
    return edge;
}

bool Racer::rideOnGround(float rideShare, float tolerance, float& gap)
{
    Vector3 normal;
    if (!groundUnder(*race, motion, point, groundHeight, normal))
        return false;
    grounded = 1;
    groundNormal.copyFrom(normal);
    // For example, rideShare 0.5, height 1.6 and ground 2 give rideY 2.8. At y 3.0 the gap is
    // -0.2, so with tolerance 0.1 the racer falls and shadowShift is -0.3.
    const float rideY = rideShare * height + groundHeight;
    gap = rideY - motion.position.y;
    motion.falling = gap < -tolerance ? 1 : 0;
    shadowShift = gap < 0.0f ? 1.5f * gap : 0.0f;
    if (drawn)
        placeShadow();
    if (!motion.falling)
        motion.position.y = rideY;
    return true;
}

void Racer::placeShadow()
{
    if (!shadow || !model)
        return;
    Vector3 up, upLocal(0.0f, 1.0f, 0.0f);
    motion.orientation.transformVectorTo(upLocal, up);
    Quaternion q;
    // The turn from the racer's up to the ground normal, applied over the model's matrix, lays the
    // shadow flat on a slope.
    partialTurn(q, up, groundNormal, 1.0f);
    Matrix4 tilt;
    tilt.setFromQuaternion(q);
    shadow->matrix.setProduct(tilt, model->matrix);
    shadow->matrix.setTranslationXYZ(motion.position.x - shadowShift, groundHeight + 0.18f,
                                     motion.position.z - shadowShift);
}

void Racer::leanIntoTurn()
{
    // Leaning needs ground found this frame; on ground steeper than a normal y of 0.75, the
    // orientation is left as it is.
    if (!(visible || drawn) || !grounded || motion.falling || groundNormal.y <= 0.75f)
        return;
    const float lean = leanForSteering();
    leanOnGround(motion, lean, groundNormal);
    onLean(lean);
}

void Racer::stepFume(float dt, float fastSpeed, float rise)
{
    // Existing puffs move only while drawn, but new ones are emitted whenever visible, even when
    // the racer is not drawn.
    if (drawn)
        fume.update(dt);
    if (visible && race->hasFume && !motion.falling && motion.speed > fastSpeed && model)
        fume.emit(dt, motion.speed, model->matrix, width, height, length, rise);
}

void Racer::buildShadow(Scene3D* scene, const std::u16string& name, TextureDictionary* textures,
                        const std::u16string& folder, float w, float h, float scale)
{
    Texture* mask = textures ? textures->load(folder.c_str(), u"common\\shadow.jpg", true, false) : nullptr;
    shadow = new Chip3D(scale, w, h, 1, nullptr, mask);
    if (Material* m = shadow->getMaterial())
        m->color = 0;
    if (scene)
        scene->addChild(name.c_str(), shadow);
}

void Racer::buildFume(Scene3D* scene, const std::u16string& stem, float scale, uint32_t colour,
                      TextureDictionary* textures, const std::u16string& folder)
{
    for (int k = ExhaustFume::kPuffs - 1; k >= 0; --k)
        for (int e = 0; e < 2; ++e)
        {
            Chip3D* chip = ExhaustFume::makeChip(scale, colour, textures, folder);
            // Puff k of both exhausts is added under the same name, stem plus the digit of k.
            fume.puffs[e][k].setObject(chip, chip->getMaterial());
            if (scene)
                scene->addChild((stem + char16_t(u'0' + k)).c_str(), chip);
        }
}

} // namespace racing
