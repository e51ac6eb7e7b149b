# The Debian packages that the build and the checks need: which are
# missing, and getting them. Sourced by ./check, example/run.sh,
# fuzz/run.sh and bench/run.sh:
#
#   require PACKAGE...    installs the missing ones, or says how and fails
#   missing_packages PACKAGE...    prints the missing ones, one a line
#
# PACKAGE is a Debian package name, or clang-runtime for clang's sanitizer
# and libFuzzer runtime, whose name follows clang's major version.

# The runtime's package for the installed clang (libclang-rt-14-dev for
# clang 14), or for the clang that `apt-get install clang` would bring.
# Fails when neither is known (no clang, no package lists).
clang_runtime_package() {
  local major=
  if command -v clang >/dev/null; then
    major=$(clang -dumpversion | cut -d. -f1)
  elif command -v apt-cache >/dev/null; then
    major=$(apt-cache depends clang 2>/dev/null |
      sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1)
  fi
  [[ -n $major ]] && echo "libclang-rt-$major-dev"
}

# Whether a package is there: for a tool, its command; for the rest, the
# package itself, as dpkg knows it. Without dpkg (not Debian) only the
# tools are checked; the build names what else it lacks.
package_present() {
  case $1 in
    g++) command -v g++ ;;
    cmake) command -v cmake ;;
    ninja-build) command -v ninja ;;
    git) command -v git ;;
    qemu-user) command -v qemu-i386 ;;
    clang-format) command -v clang-format ;;
    clang) command -v clang && command -v clang++ ;;
    valgrind) command -v valgrind ;;
    *)
      ! command -v dpkg-query ||
        dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null | grep -q '^ii'
      ;;
  esac >/dev/null
}

missing_packages() {
  local p
  for p in "$@"; do
    if [[ $p == clang-runtime ]]; then
      # Missing with clang; named once clang or the package lists tell.
      if ! command -v clang >/dev/null; then
        clang_runtime_package || echo clang-runtime
        continue
      fi
      p=$(clang_runtime_package)
    fi
    package_present "$p" || echo "$p"
  done
}

require() {
  local me=${0##*/} missing p
  mapfile -t missing < <(missing_packages "$@")
  ((${#missing[@]})) || return 0

  if [[ $(id -u) == 0 ]] && command -v apt-get >/dev/null; then
    echo "$me: installing ${missing[*]/clang-runtime/libclang-rt-<clang major>-dev}"
    local log round names
    log=$(mktemp)
    if ! apt-get update -qq >"$log" 2>&1; then
      cat "$log" >&2
      rm -f "$log"
      echo "$me: apt-get update failed" >&2
      return 1
    fi
    # A second round for the runtime when only the installed clang names it.
    for round in 1 2; do
      mapfile -t missing < <(missing_packages "$@")
      names=()
      for p in "${missing[@]}"; do
        [[ $p == clang-runtime ]] || names+=("$p")
      done
      ((${#names[@]})) || break
      if ! DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${names[@]}" >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        echo "$me: apt-get install ${names[*]} failed" >&2
        return 1
      fi
    done
    rm -f "$log"
    mapfile -t missing < <(missing_packages "$@")
    ((${#missing[@]})) || return 0
    echo "$me: still missing after apt-get install: ${missing[*]}" >&2
    return 1
  fi

  echo "$me: missing Debian packages: ${missing[*]/clang-runtime/libclang-rt-<clang major>-dev}" >&2
  if command -v apt-get >/dev/null; then
    # Without clang or package lists the runtime's name waits for clang.
    local known=() late=
    for p in "${missing[@]}"; do
      if [[ $p == clang-runtime ]]; then
        late=" && sudo apt-get install -y --no-install-recommends"
        late+=' "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"'
      else
        known+=("$p")
      fi
    done
    echo "$me: install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${known[*]}$late" >&2
  else
    echo "$me: install them, or what your system calls them, and run it again" >&2
  fi
  return 1
}
