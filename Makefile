# make run   - install what is missing, build, and start corvane in build/appdir
# make test  - install what is missing, build, and run every test through CTest
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test run clean

all: build

deps:
	@tools/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

run: build
	@if [ ! -d $(BUILD)/appdir ]; then cp -r appdir $(BUILD)/appdir; fi
	cd $(BUILD)/appdir && ../core/corvane

clean:
	rm -rf $(BUILD)
