message(FATAL_ERROR "The Windows configuration is not set up yet")
