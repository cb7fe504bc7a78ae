Lumen start-up program (placeholder of the demo machine).
