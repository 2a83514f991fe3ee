# Sourced by the scripts that open a local database file with the embedded
# engine (isql-fb, gfix): the same private root folder and lock folder as the
# program (src/db/uFbEnvironment.cpp), under ${XDG_CACHE_HOME:-~/.cache}/quillory,
# so that neither root nor membership of the firebird group is needed and the
# scripts coordinate with running copies of the program through the same lock
# tables. FIREBIRD and FIREBIRD_LOCK already set in the environment are kept.
fb_system=/usr/lib/x86_64-linux-gnu/firebird/3.0
fb_cache="${XDG_CACHE_HOME:-$HOME/.cache}/quillory"
if [ -z "${FIREBIRD:-}" ]; then
  fb_root="$fb_cache/firebird-root"
  mkdir -p "$fb_root/intl"
  fb_conf=$'# Written by Quillory: the private root of its Firebird client.\nServerMode = SuperClassic\nProviders = Remote, Engine12\nDefaultDbCachePages = 2048\n'
  if [ "$(cat "$fb_root/firebird.conf" 2>/dev/null || true)" != "${fb_conf%$'\n'}" ]; then
    printf '%s' "$fb_conf" > "$fb_root/firebird.conf.$$" && mv -f "$fb_root/firebird.conf.$$" "$fb_root/firebird.conf"
  fi
  # Real copies: the engine refuses a character-set library reached through a link.
  for f in intl/libfbintl.so intl/fbintl.conf firebird.msg; do
    if [ ! -f "$fb_root/$f" ] || [ -L "$fb_root/$f" ] || ! cmp -s "$fb_system/$f" "$fb_root/$f"; then
      cp -L "$fb_system/$f" "$fb_root/$f.$$" && mv -f "$fb_root/$f.$$" "$fb_root/$f"
    fi
  done
  export FIREBIRD="$fb_root"
fi
if [ -z "${FIREBIRD_LOCK:-}" ]; then
  mkdir -p "$fb_cache/firebird-lock"
  export FIREBIRD_LOCK="$fb_cache/firebird-lock"
fi
