function _fuzz_jump_(l) end
function _fuzz_loop_(l) return "r" end
