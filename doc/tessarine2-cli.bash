# bash completion for tessarine2-cli
_tessarine2_cli() {
  local cur prev words cword
  _init_completion || return

  local commands="process upper lower proper stats links undo prefs"
  local globals="--set --quiet -q --help -h --version"
  local command="" i
  for ((i = 1; i < cword; i++)); do
    case "${words[i]}" in
      --set) ((i++)) ;;
      -*) ;;
      *) command=${words[i]}; break ;;
    esac
  done

  case "$prev" in
    --set)
      local fields
      fields=$(tessarine2-cli prefs 2>/dev/null | sed 's/=.*/=/')
      compopt -o nospace
      COMPREPLY=($(compgen -W "$fields" -- "$cur"))
      return ;;
    --replace|--with)
      return ;;
  esac

  if [ -z "$command" ]; then
    COMPREPLY=($(compgen -W "$commands $globals" -- "$cur"))
    return
  fi
  local options="--help"
  case "$command" in
    process) options+=" --replace --with --yes --tag-case --alt-text --new-lines --stamps
                        --validation --index --defaults --dry-run -n --stat" ;;
    upper|lower|proper) options+=" --fix-links --dry-run -n --stat" ;;
    stats) options+=" --json" ;;
    links) options+=" --json --anchors" ;;
    prefs) options+=" --save" ;;
  esac
  if [[ "$cur" == -* ]] || [ "$command" = prefs ]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  else
    _filedir
  fi
}
complete -F _tessarine2_cli tessarine2-cli
