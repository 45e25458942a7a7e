// Resource numbers of the update signature, shared by both programs.
#pragma once

// RCDATA: the release public key "update.ini" must be signed with, as the
// platform's ECC public key blob (scripts/make-update-key writes it).
#define IDR_UPDATE_KEY 300
