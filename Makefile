# make run   - install what is missing, build, and start corvane in build/appdir (edition 110);
#              make run APP=appdir-materials starts edition 320 in build/appdir-materials
# make test  - install what is missing, build, and run every test through CTest
# make fuzz  - install clang when missing, build the libFuzzer targets in build-fuzz/
BUILD ?= build
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc)
APP ?= appdir

.PHONY: all deps configure build test run clean fuzz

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
	@if [ ! -d $(BUILD)/$(APP) ]; then cp -r $(APP) $(BUILD)/$(APP); fi
	@for d in inifo1 html1 usepicture1; do mkdir -p $(BUILD)/$(APP)/$$d && cp -r $(APP)/$$d/. $(BUILD)/$(APP)/$$d/; done
	cd $(BUILD)/$(APP) && ../core/corvane

fuzz: deps
	@tools/install-fuzz-deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_FUZZ=ON > /dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets corvane-xlsread

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
