// The one source of the libraries that make a folder of tests' precompiled header.
