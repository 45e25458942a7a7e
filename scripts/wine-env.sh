# Sourced by the Wine helpers: the environment of one build folder's Wine.
# WINE_BUILD_DIR names the build folder; its prefix and display live there.
: "${WINE_BUILD_DIR:?WINE_BUILD_DIR must name the build folder}"
export WINEPREFIX="$WINE_BUILD_DIR/wineprefix"
# A home of the build's own: Wine links the prefix's user folders to folders of
# HOME when it makes the prefix, and its recycle bin is $XDG_DATA_HOME/Trash.
# The real display still needs the real X authority file.
if [ -z "${XAUTHORITY:-}" ] && [ -n "${HOME:-}" ] && [ -f "$HOME/.Xauthority" ]; then
  export XAUTHORITY="$HOME/.Xauthority"
fi
WINE_HOME="$WINE_BUILD_DIR/home"
export HOME="$WINE_HOME"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers: nothing is fetched, and no dialog asks for them.
# No sound driver: the machines have no sound card, and ALSA only complains.
# No menu builder: it would turn every shortcut a test saves into a desktop
# entry and linger as a process after the test.
export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv,winemenubuilder.exe=d"
export WINESERVER=/usr/lib/wine/wineserver
WINE=/usr/lib/wine/wine64
if [ -f "$WINE_BUILD_DIR/wine-display" ]; then
  DISPLAY=$(cat "$WINE_BUILD_DIR/wine-display")
  export DISPLAY
fi
