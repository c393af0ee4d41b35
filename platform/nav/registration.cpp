/*
 * Makes the navigation components known to the registry by name, so that data can create them and
 * set their fields.
 */
#include "platform/nav/registration.h"

#include "platform/data/registry.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/waypoint_group.h"

namespace lw {

void RegisterNavigation(ComponentRegistry& registry) {
  // pathStatus goes through pathStatusText, so readers get a string such as "PathPartial", not the
  // enum. The read-only values are worked out by the agent: writing destination directly, for one,
  // would find no path, as that happens in SetDestination.
  registry.Register<NavMeshAgent>("NavMeshAgent")
      .Field("speed", &NavMeshAgent::speed)
      .Field("angularSpeed", &NavMeshAgent::angularSpeed)
      .Field("acceleration", &NavMeshAgent::acceleration)
      .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .Field("autoBraking", &NavMeshAgent::autoBraking)
      .Field("radius", &NavMeshAgent::radius)
      .Field("height", &NavMeshAgent::height)
      .Field("baseOffset", &NavMeshAgent::baseOffset)
      .Field("isStopped", &NavMeshAgent::isStopped)
      .Field("obstacleAvoidance", &NavMeshAgent::obstacleAvoidance)
      .ReadOnly("hasPath", &NavMeshAgent::hasPath)
      .ReadOnly("pathPending", &NavMeshAgent::pathPending)
      .ReadOnly("pathStatus", &NavMeshAgent::pathStatusText)
      .ReadOnly("remainingDistance", &NavMeshAgent::remainingDistance)
      .ReadOnly("velocity", &NavMeshAgent::velocity)
      .ReadOnly("destination", &NavMeshAgent::destination)
      .Op("ResetPath", &NavMeshAgent::ResetPath);
  registry.Register<WaypointGroup>("WaypointGroup").Field("waypoints", &WaypointGroup::waypoints);
}

}  // namespace lw
