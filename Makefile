# Two commands do everything: `make run` and `make test`.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
RUN_ARGS ?=
# Debug information of the trees: line tables (`lines`: stack traces keep files and lines, builds
# are faster) or `full` for a debugger.
DEBUG_INFO ?= lines
# How the trees are built: their own JOBS compilers, or (empty, inside `make test`) slots of the
# calling make's job server.
BUILD_JOBS ?= -j $(JOBS)

.PHONY: setup configure configure-asan build build-asan run test test-debug test-asan bench clean

setup:
	@./scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROVER_DEBUG_INFO=$(DEBUG_INFO) >/dev/null

configure-asan: setup
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DROVER_SANITIZE=ON -DROVER_BUILD_BENCH=OFF -DROVER_DEBUG_INFO=$(DEBUG_INFO) >/dev/null

build: configure
	+@cmake --build $(BUILD) $(BUILD_JOBS)

build-asan: configure-asan
	+@cmake --build $(ASAN_BUILD) $(BUILD_JOBS)

run: build
	./$(BUILD)/app/rover_game $(RUN_ARGS)

test-debug: build
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 300

test-asan: build-asan
	@cd $(ASAN_BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 600

# Both trees build at once and share the JOBS slots (the trees' makefiles join this make's job
# server), so that neither tree's last, serial steps leave processors idle; each tree's tests start
# as soon as that tree is built.
test: setup
	+@$(MAKE) --no-print-directory -j $(JOBS) BUILD_JOBS= test-debug test-asan

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
