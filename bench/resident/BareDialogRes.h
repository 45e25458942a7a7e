/*
 * Defines the dialog resource id the bare dialog program creates its only window from.
 */
#pragma once

#define IDD_BARE_DIALOG 100
