# The two set-up commands: `make run` and `make test`. Each installs what is missing first.
JOBS ?= 2

.PHONY: run test deps build-release build-sanitize bench data clean

deps:
	@scripts/install-deps

build-release: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

build-sanitize: deps
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize -j $(JOBS)

# Both suites run whatever the first one gives; the target fails if either failed.
test: build-release build-sanitize
	@status=0; \
	ctest --preset release -j $(JOBS) || status=1; \
	ctest --preset sanitize -j $(JOBS) || status=1; \
	exit $$status

bench: build-release
	build/release/bench/picshow-bench

# The default show when data/ holds none of the show's files; the tool names any that are missing.
data: build-release
	@build/release/tools/picshow-demo-data --data data

run: data
	build/release/src/picshow

clean:
	rm -rf build
