// Follows a path from the Seeker towards a destination, on the xy plane of its object.
#pragma once

#include <limits>

#include "platform/core/Math.h"
#include "platform/nav/Seeker.h"
#include "platform/scene/Component.h"

namespace plat::nav {

class PathAgent : public Component {
  public:
    // Settings.
    float maxSpeed = 1;      // units per second
    float repathRate = 0.5f; // seconds between searches of the default rule
    bool canSearch = true;   // the default rule searches by itself
    bool canMove = true;
    float pickNextWaypointDist = 1;   // waypoints nearer than this are skipped
    float endReachedDistance = 0.2f;  // the end counts as reached within this
    bool constrainInsideGraph = true; // positions are kept inside walkable cells

    void setDestination(Vec2 d) {
        destination_ = d;
        hasDestination_ = true;
    }
    void clearDestination() { hasDestination_ = false; }
    bool hasDestination() const { return hasDestination_; }
    Vec2 destination() const { return destination_; }

    bool hasPath() const { return !path_.error; }
    const Path& path() const { return path_; }
    // At the last waypoint (within endReachedDistance).
    bool reachedEndOfPath() const { return hasPath() && reachedEnd_; }
    // Length left along the path from the current position; +inf without a path.
    float remainingDistance() const;
    // Length of the whole current path; 0 without one.
    float totalLength() const { return hasPath() ? total_ : 0; }
    // The waypoint being walked to.
    Vec2 steeringTarget() const;
    Vec2 velocity() const { return velocity_; }
    float timeSinceLastRepath() const { return sinceRepath_; }

    // Searches now through the object's Seeker (or directly on the active graph without one).
    void searchPath();
    // Takes a path found elsewhere; an error path leaves the agent without one.
    void setPath(Path p);
    // Movement added to the next step (pushes, knock-backs).
    void move(Vec2 delta) { accumulated_ += delta; }
    // Puts the agent (and its object) at p at once.
    void teleport(Vec2 p);
    Vec2 position() const;

    // One step: ask shouldRecalculatePath(), advance along the path at maxSpeed * dt (skipping
    // waypoints nearer than the pick distance, kept inside walkable cells), then finalizeMovement().
    void update(float dt);
    void onUpdate() override;

  protected:
    // Default: searching allowed, a destination set and repathRate passed since the last search.
    virtual bool shouldRecalculatePath() const;
    // Default: adds the accumulated movement, records the velocity and moves the object to next.
    virtual void finalizeMovement(Vec2 next);

    GridGraph* graph() const;
    Vec2 simulatedPosition() const { return simulated_; }
    void setSimulatedPosition(Vec2 p) { simulated_ = p; }
    Vec2 accumulatedMovement() const { return accumulated_; }
    void clearAccumulatedMovement() { accumulated_ = {}; }
    // Velocity bookkeeping: the velocity of a move from `from` to `to` over the current step.
    void recordVelocity(Vec2 from, Vec2 to);
    float deltaTime() const { return dt_; }
    // Writes p to the object's position (z kept).
    void placeObject(Vec2 p);

  private:
    Path path_;
    std::vector<float> after_; // after_[i]: path length from waypoint i to the end
    float total_ = 0;
    size_t waypoint_ = 0;
    bool reachedEnd_ = false;
    Vec2 destination_{};
    bool hasDestination_ = false;
    Vec2 simulated_{};
    Vec2 accumulated_{};
    Vec2 velocity_{};
    float dt_ = 0;
    float sinceRepath_ = std::numeric_limits<float>::infinity();
};

// Registers "Seeker" and "PathAgent" (with their settings) for object templates.
void registerComponents();

} // namespace plat::nav
