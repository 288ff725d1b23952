// vehicle.cpp -- a car or truck of a vehicle library over its track
#include "racing/tundrel/vehicle.h"

#include "racing/engine/base_library.h"
#include "racing/engine/canvas.h"
#include "racing/engine/model3d.h"
#include "racing/framework/track_keys.h"

#include "engine/base/properties.h"
#include "engine/scene/3d/group3d.h"
#include "engine/scene/3d/mesh.h"
#include "engine/scene/core/material.h"
#include "engine/scene/core/texture_dictionary.h"

#include <algorithm>
#include <cmath>

namespace tundrel {

namespace {
const char16_t* const kWheelNames[4] = {u"flwheel", u"frwheel", u"rlwheel", u"rrwheel"};
// The keys a vehicle's file gives; taken out before each vehicle is loaded,
// so that a file without one does not inherit the last vehicle's.
const char16_t* const kVehicleKeys[4] = {u"VEHICLE_SIZE", u"vehicle.name", u"vehicle.fume", u"LODBodyColor"};
constexpr float kTwoPi = 2.0f * 3.1415927f;
constexpr float kGroundTolerance = 0.2f;
} // namespace

Vehicle::Vehicle(racing::RaceTrack* race_, bool isPlayer_) : Racer(race_, isPlayer_) {}

Vehicle::~Vehicle()
{
    delete basis;
}

bool Vehicle::load(racing::Canvas& page, racing::Scene3D* scene, const std::u16string& folder,
                   const std::u16string& name, const std::u16string& prefix)
{
    // The probe load checks that the file exists and loads before the shared template is touched,
    // so a missing file returns false and leaves the template as it was.
    const std::u16string file = name + u".properties";
    if (Properties probe; !probe.load(folder.c_str(), file.c_str()))
        return false;
    Properties& templ = page.getTemplate();
    for (const char16_t* key : kVehicleKeys)
        templ.remove(key);
    // "prefix" has to be in the template before loadTemplate runs and stay there through
    // buildModel.
    templ.put(u"prefix", prefix.c_str());
    page.loadTemplate((folder + u"\\").c_str(), file.c_str(), false);
    // buildModel reads VEHICLE_SIZE, vehicle.name, vehicle.fume and LODBodyColor from the
    // template, so it can only run after loadTemplate has filled them in for this vehicle.
    buildModel(page, scene, folder + u"\\", name);
    templ.remove(u"prefix");
    // Success depends only on buildModel finding the named group; a file with no vehicle.name, or
    // one naming a group the page lacks, gives false.
    return model != nullptr;
}

void Vehicle::buildModel(racing::Canvas& page, racing::Scene3D* scene, const std::u16string& folder,
                         const std::u16string& name)
{
    Properties& templ = page.getTemplate();
    // The default is 4 when the key is absent; size also scales the shadow below (4 gives 4 ×
    // 0.012 = 0.048).
    size = racing::keyFloat(templ, u"VEHICLE_SIZE", 4.0f);
    const WCHAR* modelName = templ.get(u"vehicle.name");
    model = modelName ? page.findGroup3D(modelName) : nullptr;
    if (!model)
        return;
    // The model name is copied here because it is the base of the default shadow and fume names; a
    // model "van" gives "vanShadow" and "vanFume".
    const std::u16string modelKey = modelName;
    model->cullingPolicy = racing::cullingPolicyFromRacing(1);
    model->frontClip = 1.0f;
    racing::setNearPlaneCulling(*model, true);
    motion.model = model;
    body = model->findObject(u"body");
    // basis is removed from the model rather than found, which is why the destructor deletes it
    // while body and the wheels are left to the model.
    basis = model->removeObject(u"basis");
    for (int k = 0; k < 4; ++k)
        wheels[k] = model->findObject(kWheelNames[k]);
    bodyMaterial = model->findMaterial(u"body");
    wheelMaterial = model->findMaterial(u"wheel");
    if (bodyMaterial)
    {
        bodyMaterial->detailLevel = 3;
        bodyMaterial->shininessStrength = 200;
    }
    TextureDictionary* textures = page.getTextureDictionary();
    // These numbers pick the files: <name>_whl0.jpg for slot 0 and <name>_whl2.jpg for both slots
    // 1 and 2, so a name "car" loads car_whl0.jpg, car_whl2.jpg, car_whl2.jpg.
    const int numbers[3] = {0, 2, 2};
    // Without a texture dictionary no picture is loaded and all three slots stay null.
    for (int k = 0; k < 3 && textures; ++k)
    {
        const std::u16string picture = name + u"_whl" + char16_t(u'0' + numbers[k]) + u".jpg";
        wheelTextures[k] = textures->load(folder.c_str(), picture.c_str(), true, false);
    }
    if (wheelMaterial)
    {
        wheelMaterial->detailLevel = 2;
        // The wheel starts on the still picture; dress swaps it by speed on each drawn frame.
        wheelMaterial->texture = wheelTextures[0];
        wheelMaterial->flat = 1;
    }
    // The lower level: the body's settings and the library's colour for its
    // paint, the windows as the body, the wheels dark.
    if (model->levels && model->levelCount > 0)
    {
        // These fallbacks equal the values given to bodyMaterial above, so the low level gets the
        // same settings whether or not the body material exists.
        const auto bodyDetail = bodyMaterial ? bodyMaterial->detailLevel : 3;
        const auto bodyShine = bodyMaterial ? bodyMaterial->shininessStrength : 200;
        if (Mesh* low = model->findLevelObject(0, u"body"); low && low->material)
        {
            low->material->detailLevel = bodyDetail;
            low->material->shininessStrength = bodyShine;
            // When LODBodyColor is absent the mesh keeps its own colour; load clears the key
            // first, so no earlier vehicle's colour is used.
            low->material->color = racing::colourOf(templ, u"LODBodyColor", low->material->color);
        }
        if (Mesh* low = model->findLevelObject(0, u"windows"); low && low->material)
        {
            low->material->detailLevel = bodyDetail;
            low->material->shininessStrength = bodyShine;
        }
        if (Mesh* low = model->findLevelObject(0, u"wheels"); low && low->material)
        {
            low->material->color = 0;
            low->material->detailLevel = wheelMaterial ? wheelMaterial->detailLevel : 2;
        }
    }
    buildShadow(scene, modelKey + u"Shadow", textures, folder, 45.0f, 100.0f, size * 0.012f);
    const WCHAR* fumeName = templ.get(u"vehicle.fume");
    // A vehicle.fume key replaces the default "<model>Fume" name.
    buildFume(scene, fumeName ? std::u16string(fumeName) : modelKey + u"Fume", 1.4f, race->fumeColour, textures,
              folder);
}

int Vehicle::wheelBlur() const
{
    // Reversing blurs too because of fabs: speed 30 gives 1.33, which becomes 1; speed -50 gives
    // 2.22, capped at 2.
    return std::min(int(std::fabs(motion.speed) * 0.044444446f), 2);
}

void Vehicle::update(float dt)
{
    moveOnTrack(dt, 0.12f);
    // Wheels are only spun and re-textured for a vehicle that is drawn; the fume steps on every
    // update.
    if (drawn)
        dress(dt);
    stepFume(dt, 45.0f, -0.4f);
}

void Vehicle::dress(float dt)
{
    spinWheels(dt);
    if (wheelMaterial)
        wheelMaterial->texture = wheelTextures[wheelBlur()];
}

void Vehicle::followTrack()
{
    const racing::EdgeResult edge = keepToEdge();
    // Any result but OnTrack clears the cruise flag, so being pushed along the edge ends cruising.
    if (edge != racing::EdgeResult::OnTrack)
        overSpeed = 0;
    // When stopped, the ground step and the previousPosition copy are both skipped.
    if (edge == racing::EdgeResult::Stopped)
        return;
    // Down a slope each step ends a hair above the road: the car falls only
    // from higher up (else every other frame would go by without the keys).
    float gap = 0.0f;
    if (rideOnGround(0.6f, kGroundTolerance, gap))
        leanIntoTurn();
    // The copy comes after the ground step, so the next step measures from where this one ended.
    motion.previousPosition.copyFrom(motion.position);
}

float Vehicle::leanForSteering() const
{
    // The body leans out of a turn.
    return -std::clamp(steerAngle * motion.speed * 0.0033333334f, -0.15f, 0.12f);
}

void Vehicle::steer(int direction, float dt)
{
    // Backwards the wheel turns the car the other way.
    if (direction != 2 && motion.speed < 0.0f)
        direction = 1 - direction;
    turnWheel(direction, dt, 75.0f);
    // The car only yaws when it is not on autopilot and moving faster than 2 either way; below
    // that, steering turns the wheels without turning the car.
    motion.setYawRate(!autopilot && std::fabs(motion.speed) > 2.0f ? steerAngle : 0.0f);
}

void Vehicle::accelerate(float dt)
{
    // From speed 80 with dt 0.5 the sum is 105, capped at 90; 90 × 1.44 is 129.6, so overSpeed is
    // set whenever cruiseSpeed is below that.
    motion.speed = std::min(motion.speed + 50.0f * dt, 90.0f);
    rev = std::min(rev + 5.0f * dt, 6.0f);
    overSpeed = motion.speed * kSpeedToKmh > race->cruiseSpeed ? 1 : 0;
}

void Vehicle::brake(float dt)
{
    // Forward speed falls by 40 a second; at or below zero, reversing builds by 50 a second down
    // to -15.
    motion.speed -= (motion.speed > 0.0f ? 40.0f : 50.0f) * dt;
    motion.speed = std::max(motion.speed, -15.0f);
    rev = std::min(rev + 5.0f * dt, 4.0f);
    overSpeed = 0;
}

void Vehicle::coast(float dt)
{
    // accelerate recomputes overSpeed on each call, so the flag is tested afresh while cruising.
    if (overSpeed)
        accelerate(dt);
    else
        Racer::coast(dt);
}

void Vehicle::autoDrive(float dt)
{
    const float y = autoPedals(dt, 0.008f);
    // Only a player vehicle steers here, with a tenth of the step time.
    if (isPlayer)
        steer(steeringFor(y), 0.1f * dt);
}

void Vehicle::place(float speed_, int segment_)
{
    Racer::place(speed_, segment_);
    overSpeed = 0;
}

void Vehicle::measure()
{
    Vector3 lo, hi;
    // Without a body, the extents, wheel centres and diameter keep their previous values.
    if (!body)
        return;
    body->getBounds(lo, hi);
    width = hi.x - lo.x;
    height = hi.y - lo.y;
    length = hi.z - lo.z;
    for (int k = 0; k < 4; ++k)
    {
        if (!wheels[k])
            continue;
        wheels[k]->getBounds(lo, hi);
        wheelCentres[k].set((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
        if (k == 0)
            wheelDiameter = hi.y - lo.y > 0.0f ? hi.y - lo.y : 1.0f;
    }
}

void Vehicle::spinWheels(float dt)
{
    // The wheel turn is the steering change of this step; a step of no time
    // (two frames in one millisecond) keeps the turn last shown.
    if (dt > 0.0f)
    {
        // The steering angle divided by dt is scaled by 0.015, and the sign is mirrored when
        // reversing.
        frontTurn = steerAngle / dt * 0.015f;
        if (motion.speed < 0.0f)
            frontTurn = -frontTurn;
    }
    // The angle advances by 2 / diameter times the distance covered; diameter 0.8, speed 20 and dt
    // 0.05 give 2.5 rad. fmod keeps the result within ±2π, and the shift below brings a reversing
    // angle back into [0, 2π).
    wheelAngle = std::fmod(wheelAngle + (2.0f / wheelDiameter) * motion.speed * dt, kTwoPi);
    if (wheelAngle < 0.0f)
        wheelAngle += kTwoPi;
    for (int k = 0; k < 4; ++k)
        if (wheels[k])
        {
            Matrix4 m;
            // Only indices 0 and 1, the front pair, get the turn; the rear wheels only spin.
            wheelTransform(wheelCentres[k], k < 2 ? frontTurn : 0.0f, wheelAngle, m);
            wheels[k]->matrix.copyFrom(m);
        }
}

void Vehicle::wheelTransform(const Vector3& centre, float turn, float angle, Matrix4& out) const
{
    Matrix4 m, r;
    // The product is T(centre) · Ry · Rx · T(-centre), so each wheel spins and turns about its own
    // centre rather than the model origin.
    out.setToTranslation(centre);
    // Turns of 0.0873 or less in magnitude leave the wheel facing straight.
    if (std::fabs(turn) > 0.0873f)
    {
        r.rotY(turn);
        out.multiply(r);
    }
    r.rotX(angle);
    out.multiply(r);
    m.setToTranslationXYZ(-centre.x, -centre.y, -centre.z);
    out.multiply(m);
    // While falling, m[7] is lowered by 3% of the body height; a height of 1.5 takes off 0.045.
    if (motion.falling)
        out.m[7] -= 0.03f * height;
}

} // namespace tundrel
