# The row and column percentages of two-way tables of totals as R's survey package gives them,
# kept in shares_r.tsv beside this script so that the test suite does not need R:
#
#   Rscript tests/tables/shares.R build/kesta.mdb tests/tables/shares_r.tsv
#
# The design is the store's: strata `stratum5`, units `psu5` numbered within their stratum
# (nest = TRUE), weights `adjwt5`; the columns of `main` hold each building's value times its
# weight, so the survey variables are the columns over the weight. A row percentage is the
# ratio of the cell's total to its row's, svyratio() over the design restricted to the row's
# records (a domain of the whole design); a column percentage likewise over the column's. The
# degrees of freedom are degf() of that restricted design.
suppressPackageStartupMessages({
  library(survey)
  library(RSQLite)
})

args <- commandArgs(trailingOnly = TRUE)
database <- if (length(args) >= 1) args[1] else "build/kesta.mdb"
output <- if (length(args) >= 2) args[2] else "tests/tables/shares_r.tsv"

con <- dbConnect(SQLite(), database)
main <- dbGetQuery(con, paste(
  "select stratum5, psu5, adjwt5, sqft5, PBA5, owner5, region5, climate5 from main",
  "order by rowid"))
dbDisconnect(con)

regions <- c("Northeast", "Midwest", "South", "West")
zones <- c("Zone 1", "Zone 2", "Zone 3", "Zone 4", "Zone 5")
owners <- c("Federal Government", "State Government", "Local Government", "Non-Government")
ownerCode <- ifelse(main$owner5 == "1", 1, ifelse(main$owner5 == "2", 2,
                    ifelse(main$owner5 == "3", 3, ifelse(main$owner5 > "3", 4, NA))))
data <- data.frame(stratum5 = main$stratum5, psu5 = main$psu5, adjwt5 = main$adjwt5,
                   one = 1, sqft = ifelse(is.na(main$sqft5), 0, main$sqft5) / main$adjwt5,
                   office = main$PBA5 == "02",
                   region = regions[as.integer(main$region5)],
                   zone = zones[as.integer(main$climate5)],
                   owner = owners[ownerCode],
                   stringsAsFactors = FALSE)
design <- svydesign(ids = ~psu5, strata = ~stratum5, weights = ~adjwt5, nest = TRUE,
                    data = data)

# Tables: the set (a condition on the data), rows, columns, the variable summed.
tables <- list(
  list(name = "floorspace by region and zone", set = rep(TRUE, nrow(data)), rows = "region",
       cols = "zone", y = "sqft"),
  list(name = "offices by owner and region", set = data$office, rows = "owner",
       cols = "region", y = "one"))

out <- data.frame()
for (t in tables) {
  rowValues <- c(sort(unique(data[[t$rows]][t$set])), "Total")
  colValues <- c(sort(unique(data[[t$cols]][t$set])), "Total")
  for (byRow in c(TRUE, FALSE)) {
    for (r in rowValues) for (c in colValues) {
      inRow <- t$set & (r == "Total" | data[[t$rows]] == r)
      inCol <- t$set & (c == "Total" | data[[t$cols]] == c)
      inCell <- inRow & inCol
      within <- if (byRow) inRow else inCol
      if ((byRow && c == "Total") || (!byRow && r == "Total"))
        next # a margin over itself: 100
      sub <- subset(update(design, num = data[[t$y]] * inCell, den = data[[t$y]]), within)
      est <- svyratio(~num, ~den, sub)
      out <- rbind(out, data.frame(table = t$name, by = if (byRow) "row" else "column",
                                   row = r, col = c, share = 100 * coef(est)[[1]],
                                   se = 100 * SE(est)[[1]], df = degf(sub)))
    }
  }
}
write.table(out, output, sep = "\t", quote = FALSE, row.names = FALSE, col.names = TRUE)
