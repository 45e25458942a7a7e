# Sourced by the Wine helpers: the environment of one build folder's Wine.
# WINE_BUILD_DIR names the build folder; its prefix and display live there.
# WINE_PREFIX_ARCH picks the prefix: win64 (the default: 64-bit Windows, which
# runs the i686 programs in its 32-bit subsystem with file-system and registry
# redirection) or win32 (a 32-bit Windows, in a prefix and display of its own).
: "${WINE_BUILD_DIR:?WINE_BUILD_DIR must name the build folder}"
export WINE_PREFIX_ARCH="${WINE_PREFIX_ARCH:-win64}"
case $WINE_PREFIX_ARCH in
win64) wine_state="$WINE_BUILD_DIR/wine" ;;
win32) wine_state="$WINE_BUILD_DIR/wine32" ;;
*) echo "wine-env: WINE_PREFIX_ARCH must be win64 or win32" >&2; return 2 ;;
esac
WINE_DISPLAY_FILE="$wine_state-display"
WINE_XVFB_PID_FILE="$wine_state-xvfb.pid"
if [ "$WINE_PREFIX_ARCH" = win64 ]; then
  export WINEPREFIX="$WINE_BUILD_DIR/wineprefix"
  WINE_HOME="$WINE_BUILD_DIR/home"
else
  export WINEPREFIX="$WINE_BUILD_DIR/wineprefix32"
  WINE_HOME="$WINE_BUILD_DIR/home32"
fi
# One locale for every run, whatever the caller's environment: without one Wine
# cannot make names outside ASCII (a U+00A0 folder fails with error 2).
export LC_ALL=C.UTF-8
unset LANGUAGE
# A home of the build's own: Wine links the prefix's user folders to folders of
# HOME when it makes the prefix, and its recycle bin is $XDG_DATA_HOME/Trash.
# The real display still needs the real X authority file.
if [ -z "${XAUTHORITY:-}" ] && [ -n "${HOME:-}" ] && [ -f "$HOME/.Xauthority" ]; then
  export XAUTHORITY="$HOME/.Xauthority"
fi
export HOME="$WINE_HOME"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
export WINEARCH=$WINE_PREFIX_ARCH
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers: nothing is fetched, and no dialog asks for them.
# No sound driver: the machines have no sound card, and ALSA only complains.
# No menu builder: it would turn every shortcut a test saves into a desktop
# entry and linger as a process after the test.
export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv,winemenubuilder.exe=d"
export WINESERVER=/usr/lib/wine/wineserver
# The 64-bit loader starts 32-bit programs through the 32-bit one (package
# wine32); a 32-bit prefix has only the 32-bit loader.
if [ "$WINE_PREFIX_ARCH" = win64 ]; then
  WINE=/usr/lib/wine/wine64
else
  WINE=/usr/lib/wine/wine
fi
if [ -f "$WINE_DISPLAY_FILE" ]; then
  DISPLAY=$(cat "$WINE_DISPLAY_FILE")
  export DISPLAY
fi
