#!/bin/sh
# Installs the plug-in bundles of this archive for the current user:
#   BRACKLE.vst3 into ~/.vst3, and BRACKLE.lv2 into ~/.lv2 when the archive has one.
#   ./install.sh              install (or update an earlier install of this script)
#   ./install.sh --uninstall  remove exactly what this script installed
# Each installed bundle carries a manifest of its files and their SHA-256 sums. Uninstalling
# removes a bundle only when it holds exactly those files, unchanged, and removes ~/.vst3 or
# ~/.lv2 only when this script created it and it is empty again. Anything else is left alone.
set -eu

manifest=.brackle-install-manifest
created_parent=.brackle-install-created-parent
here=$(cd "$(dirname "$0")" && pwd)
: "${HOME:?HOME is not set}"

say() { printf 'install.sh: %s\n' "$*"; }
fail() { say "$*" >&2; exit 1; }

# The bundles of this archive, each with its user folder.
bundles() {
  for pair in "BRACKLE.vst3 $HOME/.vst3" "BRACKLE.lv2 $HOME/.lv2"; do
    set -- $pair
    [ -d "$here/$1" ] && printf '%s %s\n' "$1" "$2"
  done
  return 0
}

# The files below the current folder (relative paths), manifest files excluded, sorted.
file_list() {
  find . -type f ! -name "$manifest" ! -name "$created_parent" | sed 's|^\./||' | LC_ALL=C sort
}

# True when folder $1 is a bundle this script installed and nobody changed since.
unchanged_install() {
  [ ! -L "$1" ] && [ -f "$1/$manifest" ] || return 1
  (
    cd "$1"
    sha256sum --check --quiet --strict "$manifest" >/dev/null 2>&1 || exit 1
    [ "$(file_list)" = "$(sed 's/^[0-9a-f]*  //' "$manifest" | LC_ALL=C sort)" ] || exit 1
    # Nothing but regular files and folders (no links a removal could follow).
    [ -z "$(find . ! -type f ! -type d)" ]
  )
}

install_bundle() { # name, user folder
  target="$2/$1"
  parent_created=no
  if [ -e "$target" ] || [ -L "$target" ]; then
    [ -f "$target/$created_parent" ] && parent_created=yes
    rm -rf "$target"
  elif [ ! -d "$2" ]; then
    mkdir -p "$2"
    parent_created=yes
  fi
  staging="$2/.$1.installing.$$"
  cp -R "$here/$1" "$staging"
  (cd "$staging" && file_list | while IFS= read -r f; do sha256sum "$f"; done > "$manifest")
  [ "$parent_created" = yes ] && : > "$staging/$created_parent"
  mv "$staging" "$target"
  say "installed $target"
}

uninstall_bundle() { # name, user folder
  target="$2/$1"
  [ -e "$target" ] || [ -L "$target" ] || return 0
  found=yes
  if ! unchanged_install "$target"; then
    say "$target was not installed by this script or was changed since; left alone" >&2
    status=1
    return 0
  fi
  parent_created=no
  [ -f "$target/$created_parent" ] && parent_created=yes
  rm -rf "$target"
  say "removed $target"
  if [ "$parent_created" = yes ]; then rmdir "$2" 2>/dev/null && say "removed $2" || true; fi
}

status=0
case "${1:-}" in
  "")
    [ -n "$(bundles)" ] || fail "no bundle next to install.sh"
    # Every target is checked before anything is copied: all bundles are installed or none.
    bundles | while read -r name folder; do
      if [ -e "$folder/$name" ] || [ -L "$folder/$name" ]; then
        unchanged_install "$folder/$name" ||
          fail "$folder/$name exists and was not installed by this script (or was changed since); remove it yourself first"
      fi
    done
    bundles | while read -r name folder; do install_bundle "$name" "$folder"; done
    ;;
  --uninstall)
    found=no
    for pair in "BRACKLE.vst3 $HOME/.vst3" "BRACKLE.lv2 $HOME/.lv2"; do
      set -- $pair
      uninstall_bundle "$1" "$2"
    done
    [ "$found" = yes ] || say "nothing to uninstall"
    ;;
  -h | --help)
    sed -n '2,9s/^# \{0,1\}//p' "$0"
    ;;
  *)
    fail "unknown option $1 (use --uninstall, or nothing to install)"
    ;;
esac
exit "$status"
