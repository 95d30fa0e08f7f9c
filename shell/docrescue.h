#pragma once
// The open documents at a termination signal: every modified text, binary
// and project document is written whole where unsavedrescue.h says and then
// counts as unmodified, kept or not, since no one is there to answer a save
// question. What became of them is kept for the next start (the profile, or
// a list beside the copies when the profile cannot be written) and
// reported on the standard error and in the system log (exitreport.h).

#include "shell/unsavedrescue.h"

#include <vector>

class CBinDoc;
class CProjectDoc;
class CZnDoc;

void rescueModifiedDocuments(const std::vector<CZnDoc *> &texts,
                             const std::vector<CBinDoc *> &binaries,
                             const std::vector<CProjectDoc *> &projects,
                             const SRescuePlaces &places);

// The places of the running program: the profile's folder first.
SRescuePlaces rescuePlacesOfProfile();

// What the last signal's rescue left to tell, taken once: the message for
// the user, empty when there is nothing.
QString takeRescueMessage(const SRescuePlaces &places);
