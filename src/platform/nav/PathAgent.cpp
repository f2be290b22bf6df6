/*
 * Walks an object along a path, one step per update. A step reads the object's position, searches
 * again when due, passes the waypoints that are close enough, moves towards the next one and hands
 * the result to finalizeMovement(), which writes it back. Every new path enters through setPath(),
 * which resets the progress. waypoint_ indexes both path_.vectorPath and after_, so these must
 * change together.
 */
#include "platform/nav/PathAgent.h"

#include "platform/core/Engine.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace plat::nav {

GridGraph* PathAgent::graph() const {
    if (Seeker* s = object().getComponent<Seeker>()) return s->graph();
    return GridGraph::active();
}

Vec2 PathAgent::position() const {
    return transform().position().xy();
}

void PathAgent::placeObject(Vec2 p) {
    Transform& t = transform();
    t.setPosition(Vec3{p.x, p.y, t.position().z});
}

// The path and the current waypoint are kept, so the next update walks on from p towards the same
// waypoint.
void PathAgent::teleport(Vec2 p) {
    simulated_ = p;
    placeObject(p);
}

float PathAgent::remainingDistance() const {
    if (!hasPath()) return std::numeric_limits<float>::infinity();
    const Vec2 target = path_.vectorPath[waypoint_];
    return Vec2::distance(simulated_, target) + after_[waypoint_];
}

Vec2 PathAgent::steeringTarget() const {
    return hasPath() ? path_.vectorPath[waypoint_] : simulated_;
}

void PathAgent::setPath(Path p) {
    path_ = std::move(p);
    waypoint_ = 0;
    reachedEnd_ = false;
    after_.clear();
    total_ = 0;
    if (path_.error || path_.vectorPath.empty()) {
        // An empty path is turned into an error, so hasPath() guarantees at least one waypoint and
        // indexing with waypoint_ is valid.
        path_.error = true;
        return;
    }
    const size_t n = path_.vectorPath.size();
    after_.assign(n, 0.0f);
    // Sums backwards from the end: for (0,0), (3,0), (3,4) after_ becomes 7, 4, 0. With a single
    // waypoint the loop does not run.
    for (size_t i = n - 1; i-- > 0;)
        after_[i] = after_[i + 1] + Vec2::distance(path_.vectorPath[i], path_.vectorPath[i + 1]);
    total_ = after_[0];
}

void PathAgent::searchPath() {
    if (!hasDestination_) return;
    // Reset before the search, so a failed one also waits repathRate before the next try.
    sinceRepath_ = 0;
    const Vec2 from = position();
    if (Seeker* s = object().getComponent<Seeker>()) {
        s->startPath(from, destination_, [this](const Path& p) { setPath(p); });
    } else if (GridGraph* g = GridGraph::active()) {
        setPath(findPath(*g, from, destination_));
    } else {
        setPath(Path{});
    }
}

bool PathAgent::shouldRecalculatePath() const {
    // sinceRepath_ starts at infinity, so the first destination is searched for at the next
    // update.
    return canSearch && hasDestination_ && sinceRepath_ >= repathRate;
}

void PathAgent::onUpdate() {
    update(Engine::get().time().deltaTime());
}

void PathAgent::update(float dt) {
    dt_ = dt;
    sinceRepath_ += dt;
    // Picks up moves made to the object from outside since the last step.
    simulated_ = position();
    if (shouldRecalculatePath()) searchPath();

    Vec2 next = simulated_;
    if (hasPath() && canMove) {
        const auto& wp = path_.vectorPath;
        const size_t last = wp.size() - 1;
        // Stops at the last index, so the end point is approached and not skipped.
        while (waypoint_ < last && Vec2::distance(simulated_, wp[waypoint_]) < pickNextWaypointDist)
            ++waypoint_;
        const Vec2 target = wp[waypoint_];
        const Vec2 d = target - simulated_;
        const float dist = d.magnitude();
        const float stepLen = maxSpeed * dt;
        // Landing on the waypoint avoids overshooting it; the rest of the step is not carried on
        // to the next one.
        if (dist <= stepLen)
            next = target;
        else if (dist > 0)
            next = simulated_ + d * (stepLen / dist);
        // Judged before clamping and pushes are applied. The flag then stays set until the next
        // setPath().
        if (waypoint_ == last && Vec2::distance(next, target) <= endReachedDistance) reachedEnd_ = true;
    }
    if (constrainInsideGraph)
        if (GridGraph* g = graph()) next = g->clampToWalkable(next);
    finalizeMovement(next);
}

void PathAgent::recordVelocity(Vec2 from, Vec2 to) {
    velocity_ = dt_ > 0 ? (to - from) / dt_ : Vec2{};
}

void PathAgent::finalizeMovement(Vec2 next) {
    next += accumulated_;
    clearAccumulatedMovement();
    // Clamped again because the accumulated movement may have pushed the point out of the walkable
    // cells.
    if (constrainInsideGraph)
        if (GridGraph* g = graph()) next = g->clampToWalkable(next);
    // Must come before simulated_ is overwritten, as it is the start of the measured move.
    recordVelocity(simulated_, next);
    simulated_ = next;
    placeObject(next);
}

void registerComponents() {
    ComponentRegistry::add<Seeker>("Seeker");
    ComponentRegistry::add<PathAgent>("PathAgent",
                                      PropertyTable<PathAgent>()
                                          .field("maxSpeed", &PathAgent::maxSpeed)
                                          .field("repathRate", &PathAgent::repathRate)
                                          .field("canSearch", &PathAgent::canSearch)
                                          .field("canMove", &PathAgent::canMove)
                                          .field("pickNextWaypointDist", &PathAgent::pickNextWaypointDist)
                                          .field("endReachedDistance", &PathAgent::endReachedDistance)
                                          .field("constrainInsideGraph", &PathAgent::constrainInsideGraph));
}

} // namespace plat::nav
