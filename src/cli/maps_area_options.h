#pragma once
// The area options of the maps subcommand: --area SOUTH,WEST,NORTH,EAST, or --around LAT,LNG with
// --radius-km R, each with a keyword and, when given, a location that only names the leads.
#include "cli/command.h"
#include "jobs/maps_job.h"

namespace ft::cli {

// True when any of --area, --around or --radius-km is given.
bool gives_an_area(const Args& args);

// The area run of KEYWORD [LOCATION] over the area given, refused before anything starts: a
// usage error for options that do not go together, InvalidArgument for an area that cannot be
// searched (a bad box or circle, or one of more map cells than a run searches).
MapsJobRequest given_area_search(const Args& args);

}  // namespace ft::cli
