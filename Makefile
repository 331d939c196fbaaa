# The two set-up commands: `make run` and `make test`. Each installs what is missing first.
JOBS ?= 2
PREFIX ?= /usr/local
DATA ?= data

.PHONY: help run test install uninstall dist data deps-show deps build-show build-installed build-release build-sanitize build-fuzz fuzz build-web web serve-web bench-web build-windows windows test-windows test-readme bench soak clean

help:
	@echo "make run       build picshow and its data tool, make the default show in $(DATA)/ if it is empty, start it"
	@echo "make test      build everything and run every test, in a release and a sanitizer build"
	@echo "make install   install picshow, picshow-capture, picshow-demo-data, their man pages, a desktop"
	@echo "               entry with its icon and the default show under PREFIX (now $(PREFIX)); DESTDIR is honoured"
	@echo "make uninstall remove what make install put under PREFIX (and DESTDIR)"
	@echo "make dist      build/dist/: a Debian package, a zip for Windows and the web page as a tarball"
	@echo "make data      only make the default show in $(DATA)/ (DATA=FOLDER for another)"
	@echo "make web       the show in a web page, in build/web/, with the show in $(DATA)/"
	@echo "make serve-web make web, then serve build/web/ at http://127.0.0.1:$(PORT)/ (this machine only)"
	@echo "make windows   picshow.exe for 32-bit Windows in build/windows/, with the show in $(DATA)/ beside it"
	@echo "make test-readme  the README's commands as written in a fresh clone, the long builds too"
	@echo "make bench     the benchmarks (make bench-web: the web page's size, start and CPU)"
	@echo "make fuzz      the file loaders' fuzz targets, FUZZ_SECONDS each (now $(FUZZ_SECONDS)); findings in build/fuzz/fuzz/findings/"
	@echo "make soak      HOURS (24 by default) of the show in virtual time: fades, memory, music drift"
	@echo "make clean     remove build/"

deps-show:
	@scripts/install-deps show

deps:
	@scripts/install-deps

# The show's programs alone, release: no tests, no benchmarks.
build-show: deps-show
	@cmake --preset show >/dev/null
	@cmake --build --preset show -j $(JOBS) --target picshow picshow-capture picshow-demo-data

# All that make install and the package install: the programs, their man pages, the icons and
# the default show.
build-installed: deps-show
	@cmake --preset show >/dev/null
	@cmake --build --preset show -j $(JOBS)

build-release: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

build-sanitize: deps
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize -j $(JOBS)

# The fuzz targets (clang, libFuzzer and the sanitizers); make test runs each for 30 seconds.
FUZZ_SECONDS ?= 600
build-fuzz: deps
	@cmake --preset fuzz -DPICSHOW_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

fuzz: build-fuzz
	ctest --preset fuzz

# Every suite runs whatever the others give; the target fails if any failed.
test: build-release build-sanitize build-web tests/web/node_modules/.package-lock.json test-windows
	@status=0; \
	ctest --preset release -j $(JOBS) || status=1; \
	ctest --preset sanitize -j $(JOBS) || status=1; \
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=30 || status=1; \
	exit $$status

# The README's command blocks as written in a fresh clone, the long ones too (about 40 minutes
# on two busy cores; make test leaves those out).
test-readme: build-release
	PICSHOW_README_LONG=1 ctest --preset release -R '^readme$$' --output-on-failure

# Hours of the show on the headless driver (24 by default: about an hour of one core).
HOURS ?= 24
soak: build-release
	build/release/bench/picshow-soak $(HOURS)

bench: build-release
	bench/measure build/release

# The default show when the folder holds none of the show's files; the tool names any that are missing.
data: build-show
	@build/show/tools/picshow-demo-data --data $(DATA)

run: data
	build/show/src/picshow --data $(DATA)

install: build-installed
	DESTDIR="$(DESTDIR)" cmake --install build/show --prefix "$(PREFIX)"

uninstall: build-installed
	@DESTDIR="$(DESTDIR)" scripts/uninstall build/show "$(PREFIX)"

# The packages, in build/dist/, each with the default show.
dist: build-installed build-web build-windows
	@scripts/install-deps dist
	@scripts/dist build/show build/dist

clean:
	rm -rf build

# The show compiled for the web, with and without WebAssembly's SIMD (the page picks one).
build-web:
	@scripts/install-deps web
	@scripts/web-deps
	@cmake --preset web >/dev/null
	@cmake --build --preset web -j $(JOBS)
	@cmake --preset web-simd >/dev/null
	@cmake --build --preset web-simd -j $(JOBS)

# The browser test's driver (puppeteer-core, some 48 MB), for make test.
tests/web/node_modules/.package-lock.json: tests/web/package-lock.json
	@scripts/install-deps web
	@cd tests/web && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error

# The show in a web page, in build/web/, with the show in $(DATA)/.
web: build-web data
	@scripts/web-page $(DATA) build/web

# The web build's download size, start-up time and CPU in headless Chromium.
bench-web: web tests/web/node_modules/.package-lock.json
	node bench/web_measure.mjs build/web

# On the loopback only: the page may hold a person's own photos.
PORT ?= 8000
serve-web: web
	@echo "make serve-web: the show of $(DATA) at http://127.0.0.1:$(PORT)/ (Ctrl-C stops)"
	@python3 -m http.server --bind 127.0.0.1 --directory build/web $(PORT)

# picshow.exe for 32-bit Windows, its libraries cross-compiled from Debian's sources once.
build-windows:
	@scripts/install-deps windows
	@scripts/windows-deps
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(JOBS)

# What to copy to a Windows machine: build/windows/picshow.exe and build/windows/data/.
windows: build-windows data
	@rm -rf build/windows/data && cp -r $(DATA) build/windows/data

# The Wine test needs the .exe; without a Windows tool chain to be had, that test skips.
test-windows:
	@if scripts/install-deps windows; then $(MAKE) --no-print-directory build-windows; \
	else rm -f build/windows/picshow.exe; echo "make test: no Windows tool chain, the Wine test skips" >&2; fi
