# Installs what the project needs on a fresh Debian machine, once.
orva_install_deps() {
  local need=()
  local pkgs=(g++-mingw-w64-i686-posix mingw-w64-tools wine wine64 wine32:i386 libwine-dev
              xvfb xauth x11-apps imagemagick cmake ninja-build googletest g++ clang
              lrzsz ncurses-term vttest socat tmux xclip python3 procps whiptail libvterm-dev fontforge fonts-dejavu-core)
  local p
  for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
  done
  [ ${#need[@]} -eq 0 ] && return 0
  echo "== installing: ${need[*]}"
  local sudo=
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}" >/tmp/orva-apt.log 2>&1 \
    || { tail -n 30 /tmp/orva-apt.log; return 1; }
}
