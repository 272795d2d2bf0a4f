// The general package's resource texts: the messages, captions, headings,
// notes lines and undo names the libraries show, each under its own
// identifier.
//
// Every text is an English constant in `namespace cv7` (for example
// `cv7::_CVNever`). Texts that take arguments are Delphi-style format
// strings for `cv7::Format`; their placeholders are exactly the arguments
// their callers pass, in the callers' order. The third field of each entry
// below names those arguments, one letter per placeholder:
//   s  text                        (%s)
//   d  signed integer              (%d)
//   u  unsigned 32-bit integer     (%u)
//   n  count passed as a floating value, shown with thousands separators and
//      no decimals                 (%.0n)
//   f  floating value with decimals (%.Nf)
// An empty field means the text is shown as it is (callers may still pass it
// through Format: it holds no '%').
//
// A few texts are read back or matched by their first letter, so their first
// letters matter:
//   - print units are stored as `_CVInches`, `_CVCentimetres`, `_CVPixels` and
//     read by the first letter ("I" inches, "P" pixels, anything else
//     centimetres);
//   - print orientation is stored as `_CVPortrait` / `_CVLandscape` and read
//     as landscape when the first letter is "L".
// Texts used as keys of the general settings file (`_CVFilename`, `_CVTexts`,
// `_CVTagsToIgnore`) hold no '=', '[' or ']'; `_CVSpecificMutualInfo` is
// stored in a comma-separated pair list and holds no ','.
//
// The list below is the one source of truth: the constants and the lookup
// table are both generated from it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// X(identifier, text, argument kinds)
// clang-format off
#define CV7_RESOURCE_TEXTS(X) \
  /* Message dialogs of the suite */ \
  X(_CVYouHaveNTextsChosen, u"You have %.0n texts chosen.", "n") \
  X(_CVSoUsetheNFileXIsBasedOn, u"Use the %.0n files that %s is based on?", "ns") \
  X(_CVSourceTextNotFound, u"The source text could not be found.", "") \
  X(_CVUseCustomSortForLanguageL, u"Use a custom sort order for %s?", "s") \
  X(_CVOKToMoveFilesToSubFolder, u"OK to move the files of %s into the subfolder %s?", "ss") \
  X(_CVNoPreferredLanguageButSetToL, u"No preferred language has been chosen, so the language has been set to %s.", "s") \
  X(_CVNoFontsAvailableForLanguageL, u"No fonts are available for %s.", "s") \
  X(_CVUserReadWriteFolderIsWrong, u"The user folder for reading and writing (%s) cannot be used. Please ask whoever installed the program to set it.", "s") \
  X(_CVTextFileStatisticsNeededForX, u"Text file statistics are needed for %s. Please compute them first.", "s") \
  X(_CVYoureChoosingForXTool, u"You are choosing texts for the %s tool.", "s") \
  X(_CVDifferentTextsCanBeChosenForTools, u"Each tool can have its own choice of texts.", "") \
  X(_CVForThisChooseTextsStr, u"For this, first choose your texts.", "") \
  X(_CVWordlistTXTFilenameNeeded, u"A word list text file name is needed.", "") \
  X(_CVOutputFilenameNeeded, u"An output file name is needed.", "") \
  X(_CVProblemHandling, u"There was a problem handling %s", "s") \
  X(_CVOrStopPressed, u"or Stop was pressed.", "") \
  X(_CVOnlyMbSpaceOnDriveDProceed, u"Only %u MB of space left on drive %s. Proceed?", "us") \
  X(_CVResultsOfSHaveBeenAddedToNotes, u"The results of %s have been added to the notes.", "s") \
  X(_CVResultsAreVisibleInTabX, u"The results are visible in the %s tab.", "s") \
  X(_CVDoYouWantToXorY, u"Do you want to %s (Yes) or %s (No)?", "ss") \
  X(_CVShowInExistingConcordance, u"show it in the existing concordance", "") \
  X(_CVComputeNewConcordance, u"compute a new concordance", "") \
  X(_CVCollocates, u"collocates", "") \
  X(_CVVersionIsXDaysOldRunVersionUpdate, u"This version is %d days old. Please run the version update.", "d") \
  X(_CVCouldNtSaveFileInFolder, u"Couldn't save the file in the folder %s.", "s") \
  X(_CVFolderIsReadOnly, u"The folder %s is read-only.", "s") \
  X(_CVCanTCompareWithT, u"Can't compare a file with itself.", "") \
  X(_CVNDuplicatesFound, u"%.0n duplicates found.", "n") \
  X(_CVModifySourceTextsQ, u"This will modify your source texts. OK to go ahead?", "") \
  X(_CVModifySourceTextsForSetsQ, u"Modify your source texts to mark the sets?", "") \
  X(_CVModifySourceTextsForSearchWordQ, u"Modify your source texts to mark the search words?", "") \
  X(_CVKeyWordsLinksReach, u"The limit of %d key word links has been reached.", "d") \
  X(_CVOpenTheZipFile, u"Open the zip file", "") \
  X(_CVToMergeTheIndivid, u"to merge the individual lists?", "") \
  X(_CVToSeeTheIndividua, u"to see the individual lists?", "") \
  X(_CVThisWillZapYourD, u"This will zap your data from %.0n entries down to %.0n.", "nn") \
  X(_CVThoughItWonTDel, u"(It won't delete anything on disk unless you save.)", "") \
  X(_CVYouHavenTYetComp, u"You haven't yet computed the collocate associations.", "") \
  X(_CVClickHelpForAdvic, u"Click Help for advice.", "") \
  X(_CVClosingDownAndRestarting, u"Closing down and restarting.", "") \
  X(_CVOKToCloseNowForVersionChecker, u"OK to close now so that the version checker can run?", "") \
  X(_CVRefCorpWLincompat, u"%s: only %.0n of %.0n words were found in the reference corpus word list, so the two lists may not be compatible. Continue?", "snn") \
  X(_CVYouHaveTagSymbolsInX, u"You have tag symbols in %s.", "s") \
  X(_CVAreYouConcordancin, u"Are you concordancing tags? If not, change the tag settings first.", "") \
  X(_CVWhereColumnsHaveP, u"Where columns have parts of their data hidden,", "") \
  X(_CVToViewItAllPull, u"to view it all pull the column wider, or use %s.", "s") \
  X(_CVLayoutMenuOption, u"the Layout menu option", "") \
  X(_CVColumnLayout, u"Column layout", "") \
  X(_CVDataCopiedToTheC, u"The data have been copied to the clipboard as a picture and as text.", "") \
  X(_CVClipboard, u"Clipboard", "") \
  X(_CVClipboardPasteAsPicture, u"The data have been copied to the clipboard: paste them as a picture.", "") \
  X(_CVClipboardPasteAsText, u"The data have been copied to the clipboard: paste them as text.", "") \
  X(_CVOpenInBrowserOrNotepadQ, u"Open %s in your browser? (No: open it in a text editor.)", "s") \
  X(_CVChangeLanguageFromXToY, u"Change the language from %s to %s?", "ss") \
  X(_CVChangeLanguageAway, u"Change the language away from %s to %s?", "ss") \
  X(_CVClear, u"Clear %s?", "s") \
  X(_CVCopySettingsFiles, u"Copy the settings files from", "") \
  X(_CVTo, u"to", "") \
  X(_CVToo, u"too?", "") \
  X(_CVHasHolesAtAbout, u"has holes at about byte %d.", "d") \
  X(_CVContextColonOpenQuotes, u"Context: \"", "") \
  X(_CVSkipIt, u"Skip it?", "") \
  X(_CVEmptyFile, u"%s is empty.", "s") \
  X(_CVPressYesToSaveIn, u"Press Yes to save in %s,", "s") \
  X(_CVOrNoToChooseToS, u"or No to choose where to save,", "") \
  X(_CVOrCancel, u"or Cancel.", "") \
  X(_CVLookupTableNotFound, u"The media lookup table was not found.", "") \
  X(_CVMediaStartOfFilenameUndefined, u"The start of the media file names is not defined.", "") \
  X(_CVMenuShortcutInUse, u"The shortcut %s for \"%s\" is already in use by \"%s\".", "sss") \
  X(_CVNoPrinterInstalled, u"No printer is installed.", "") \
  X(_CVClusters, u"clusters", "") \
  X(_CVJoinXQ, u"Join %s?", "s") \
  X(_CVJoinXtoYQ, u"Join %s to %s?", "ss") \
  X(_CVUnJoinAll, u"Unjoin all?", "") \
  X(_CVConcordanceEntries, u"The concordance has reached its limit of %d entries.", "d") \
  X(_CVKeyWordsEntriesReduced, u"Key words reduced from %d to %d.", "dd") \
  X(_CVNoConcordanceEntri, u"No concordance entries found.", "") \
  X(_CVNoCorruptFilesFound, u"No corrupt files found.", "") \
  X(_CVChooseAMatchListAction, u"Please choose a match list action first.", "") \
  X(_CVLoadALemmaListFi, u"Please load a lemma list file first.", "") \
  X(_CVLoadAMatchListFi, u"Please load a match list file first.", "") \
  X(_CVMatchTemplateEmpty, u"The match template is empty.", "") \
  X(_CVLoadAStopListFil, u"Please load a stop list file first.", "") \
  X(_CVNValidWords, u"%d valid words", "d") \
  X(_CVXFoundInY, u"%s found in %s.", "ss") \
  X(_CVXLSXReadNotImplemented, u"Reading .xlsx files is not implemented.", "") \
  X(_CVSorry, u"Sorry", "") \
  X(_CVSorryFunctionNot, u"Sorry, this function is not implemented.", "") \
  X(_CVSorryUnderMaintenance, u"Sorry, %s is under maintenance.", "s") \
  X(_CVCouldnTProcess, u"Couldn't process:", "") \
  X(_CVDifferentLanguages, u"(different languages)", "") \
  X(_CVFailedToCreate, u"Failed to create %s.", "s") \
  X(_CVFailedToPrepareTe, u"Failed to prepare the text conversion.", "") \
  X(_CVKeywords, u"key words", "") \
  X(_CVCannotComputeXIfLangsDiffer, u"Cannot compute %s when the languages differ.", "s") \
  X(_CVReferenceCorpusNeeded, u"A reference corpus is needed.", "") \
  X(_CVChargrams, u"character n-grams", "") \
  X(_CVNoXFoundAtCurrentSettings, u"No %s found at the current settings.", "s") \
  X(_CVNoProblem, u"No problem.", "") \
  X(_CVKeywordLinks, u"key word links", "") \
  X(_CVAreYouSureYouWantTo, u"Are you sure you want to %s?", "s") \
  X(_CVCouldnTFindOneOf, u"Couldn't find one of the files: %s", "s") \
  X(_CVMessageNOfAMaxOfN, u"(message %d of a maximum of %d)", "dd") \
  X(_CVCanTDeleteColumn, u"Column %d (%s) can't be deleted.", "ds") \
  X(_CVCanTEditColumn, u"Column %d can't be edited.", "d") \
  X(_CVBracketsOnly, u"(%s)", "s") \
  X(_CVCouldnTFindAnyOf, u"Couldn't find any of the files.", "") \
  X(_CVClustersCanOnlyBe, u"Clusters can only be computed from an index.", "") \
  X(_CVMakeOrOpenAnInde, u"Make or open an index first.", "") \
  X(_CVMICanOnlyBeCompu, u"Mutual information can only be computed from an index.", "") \
  X(_CVYouMustSelectOne, u"You must select one entry to unjoin.", "") \
  X(_CVDefineWhereTheTop, u"Define where the top of the joined entries is first.", "") \
  X(_CVConvertedTextsHaveConversionExt, u"The converted texts have been saved with the extension %s.", "s") \
  X(_CVFontHasHighCharacters, u"%s has characters that need a different font from %s.", "ss") \
  X(_CVIsnTTwoValidNum, u"\"%s\" isn't two valid numbers separated by \"%s\".", "ss") \
  X(_CVOKToDeleteXQ, u"OK to delete %s?", "s") \
  X(_CVAndAllSubFolders, u" and all its subfolders", "") \
  X(_CVOKToCreateXQ, u"OK to create %s?", "s") \
  X(_CVOKToSaveAgainAs, u"OK to save again as %s?", "s") \
  X(_CVOKToSaveXInUnicode, u"OK to save %s in Unicode?", "s") \
  X(_CVOverwriteXWithBackupQ, u"Overwrite %s, keeping a backup?", "s") \
  X(_CVReplaceXWithNewVersionQ, u"Replace %s with the new version?", "s") \
  X(_CVReplaceXWithNewVersionWithBackupQ, u"Replace %s with the new version, keeping a backup?", "s") \
  X(_CVOmitAnyUntaggedWords, u"omit any untagged words", "") \
  X(_CVCanTMergeWithSam, u"Can't merge a file with itself.", "") \
  X(_CVCantSortOnContex, u"Can't sort on the context word:", "") \
  X(_CVNoContextWordSpe, u"no context word was specified.", "") \
  X(_CVChooseTheLanguage, u"Please choose the language first.", "") \
  X(_CVMixedTextFormats, u"Your texts are in mixed formats.", "") \
  X(_CVConvertIntoUnicode, u"convert them into Unicode", "") \
  X(_CVDoYouWantToX, u"Do you want to %s?", "s") \
  X(_CVFailedToPlay, u"Failed to play %s.", "s") \
  X(_CVIncludeZipFiles, u"Include zip files too?", "") \
  X(_CVNFilesLoaded, u"%.0n files loaded.", "n") \
  X(_CVNFilesSaved, u"%.0n files saved.", "n") \
  X(_CVProvideAFilenameO, u"Please provide a file name or cancel.", "") \
  X(_CVStartAnother, u"Start another", "") \
  X(_CVWindow, u"window?", "") \
  X(_CVSaveXQ, u"Save %s?", "s") \
  X(_CVXModified, u"%s modified", "s") \
  X(_CVSaving, u"Saving", "") \
  X(_CVCreate, u"Create %s?", "s") \
  X(_CVNmanyModificationsMade, u"%.0n modifications made.", "n") \
  X(_CVOnlyXPresentOnDisk, u"Only %.0n of the %.0n files are present on disk.", "nn") \
  X(_CVAllXPresentOnDisk, u"All %.0n files are present on disk.", "n") \
  X(_CVNoFilesPresentOnDisk, u"None of the files is present on disk.", "") \
  X(_CVNoFilesSelected, u"No files selected.", "") \
  X(_CVNoColumnSelected, u"No column selected.", "") \
  X(_CVTooFewConcordClustersOf, u"No concordance clusters of %d to %d words occur at least %d times.", "ddd") \
  X(_CVMostFrequentWas, u"The most frequent one occurs %d times.", "d") \
  X(_CVNoClustersThoseSettings, u"No clusters of %d words were found in %s with those settings.", "ds") \
  X(_CVTooLittleDataWith, u"Too little data with a minimum frequency of %d: only %.0n word pairs in %s.", "dns") \
  X(_CVFirstINeedAnInde, u"First I need an index file name.", "") \
  X(_CVUpdateFontsColour, u"Update the fonts, colours etc.?", "") \
  X(_CVCannotCommunicateW, u"Cannot communicate with %s.", "s") \
  X(_CVIsnTACorvantisTo, u"%s isn't a Corvantis Tools file.", "s") \
  X(_CVIsANoLongerCurre, u"%s is a no longer current Corvantis Tools file.", "s") \
  X(_CVHasToBeOpenedWit, u"has to be opened with", "") \
  X(_CVFailedToSave, u"Failed to save", "") \
  X(_CVFailedToInstall, u"Installation failed (error %d): the installer %s", "ds") \
  X(_CVFoundTheRightPlace, u"found the right place.", "") \
  X(_CVNotFoundTheRightPlace, u"did not find the right place.", "") \
  X(_CVSavedOK, u"Saved OK", "") \
  X(_CVFileIsOpenPleaseCloseIt, u"%s is open. Please close it.", "s") \
  X(_CVCouldnTFindS, u"Couldn't find %s.", "s") \
  X(_CVCouldnTFindFileS, u"Couldn't find the file %s.", "s") \
  X(_CVNoFileSpecifiedPleaseChooseOne, u"No file specified. Please choose one.", "") \
  X(_CVDefaultsFile, u"Defaults file", "") \
  X(_CVInsertBracket, u"Insert brackets: %s?", "s") \
  X(_CVSUnacceptableNFrequency, u"%s: a frequency of %d is not acceptable.", "sd") \
  X(_CVIsnTAValidNumbe, u"\"%s\" isn't a valid number.", "s") \
  X(_CVStoppedWhenTryingToProcessX, u"Stopped when trying to process %s.", "s") \
  X(_CVFailedToReadX, u"Failed to read %s.", "s") \
  X(_CVFailedToRenameXasY, u"Failed to rename %s as %s.", "ss") \
  X(_CVSourceIndexFile, u"The source index file %s", "s") \
  X(_CVIsNotTheDefaultI, u"is not the default index file.", "") \
  X(_CVResetDefaultTo, u"Reset the default to %s?", "s") \
  X(_CVUndefinedTimeLineBasis, u"The timeline basis is not defined.", "") \
  X(_CVunmatched_bracket, u"Unmatched bracket in %s.", "s") \
  X(_CVUseXOptionToDoY, u"Use %s to %s.", "ss") \
  X(_CVMoveColumns, u"move columns", "") \
  X(_CVTempFileCreated, u"A temporary file has been created:", "") \
  X(_CVNeverShowThisAgain, u"Never show this again", "") \
  /* Print settings */ \
  X(_CVPortrait, u"Portrait", "") \
  X(_CVLandscape, u"Landscape", "") \
  X(_CVInches, u"Inches", "") \
  X(_CVCentimetres, u"Centimetres", "") \
  X(_CVPixels, u"Pixels", "") \
  /* Result lists: sorting, undo, headings, formulas, grid */ \
  X(CVSort, u"Sort", "") \
  X(CVUndo, u"Undo %s", "s") \
  X(CVRedo, u"Redo %s", "s") \
  X(CVZap, u"Zap", "") \
  X(CVJoin, u"Join", "") \
  X(CVMatch, u"Match", "") \
  X(CVDelete, u"Delete", "") \
  X(CVEdit, u"Edit", "") \
  X(CVNonNumerical, u"non-numerical", "") \
  X(CVWarning, u"Warning", "") \
  X(CVIsFaulty, u" is faulty", "") \
  X(CVClickToSort, u"click to sort", "") \
  X(CVCentre, u"Centre", "") \
  X(CVL, u"L", "") \
  X(CVR, u"R", "") \
  X(CVDice, u"Dice", "") \
  X(CVRelation, u"Relation", "") \
  X(CVWith, u"With", "") \
  X(CVSearchWord, u"search word", "") \
  X(CVXWontWork, u"%s won't work", "s") \
  X(CVMissingBracket, u"missing bracket", "") \
  X(CVInvalidCharacter, u"invalid character", "") \
  X(CVInvalidNumber, u"invalid number", "") \
  X(CVOperatorExpected, u"operator expected", "") \
  X(CVNumberExpected, u"number expected", "") \
  X(CVBadExpression, u"bad expression", "") \
  X(CVQuotesForColumnNamesOnly, u"quotes are for column names only", "") \
  X(CVN, u"N", "") \
  /* Corpus text input */ \
  X(_CVTheseFiles, u"texts in %s", "s") \
  X(_CVNManyTextFilesLoadedFrom, u"%.0n text files loaded from %s", "ns") \
  X(_CVToolTextFiles, u"%s text files", "s") \
  X(_CVFilename, u"File name", "") \
  X(_CVSize, u"Size", "") \
  X(_CVWords, u"Words", "") \
  X(_CVUnicode, u"Unicode", "") \
  X(_CVDate, u"Date", "") \
  X(_CVWanted, u"Wanted", "") \
  X(_CVTags, u"tags", "") \
  X(_CVCharacterEntities, u"character entities", "") \
  X(_CVWarning, u"Warning", "") \
  X(_CVHasaHoleAtBytes, u" has a hole (a zero byte) at byte %d", "d") \
  X(_CVContinue, u"continue?", "") \
  X(_CVTagFormatWrong, u"The line \"%s\" is not in the right format for %s.", "ss") \
  /* Concordance */ \
  X(_CVSearchCopyProblem, u"There was a problem copying a concordance line.", "") \
  X(_CVProcessingNmanyFiles, u"processing %d files", "d") \
  X(_CVConcordancingX, u"concordancing %s", "s") \
  X(_CVSeekingX, u"seeking %s", "s") \
  X(_CVHits, u"Hits", "") \
  X(_CVCreating, u"creating", "") \
  X(_CVDone, u"done", "") \
  X(_CVBasedOnNmanyFiles, u"based on %d files", "d") \
  X(_CVDTagsHandled, u"%d tags handled", "d") \
  X(_CVNmanyStopListItemsFound, u"%d stop list items found", "d") \
  X(_CVNmanyConcordanceLinesFound, u"%d concordance lines found", "d") \
  X(_CVNmanyConcordanceLinesFoundForXPercent, u"%d concordance lines found for %s (%d%%)", "dsd") \
  X(_CVTotalXEquals, u"total %s = %d", "sd") \
  X(_CVXNotFound, u"%s not found", "s") \
  X(_CVNotFoundIn, u"not found in %s", "s") \
  X(_CVSaveTextFileDataCanList, u"(saving the text file data lists them all)", "") \
  X(_CVNmanyCharactersSavedPerEntry, u"%d characters saved per entry", "d") \
  X(_CVContextPlain, u"context", "") \
  X(_CVExcluding, u"excluding", "") \
  X(_CVCollocateHorizonsXToY, u"collocate horizons %s to %s", "ss") \
  X(_CVContextWordHorizonsXToY, u"context word horizons %s to %s", "ss") \
  X(_CVL, u"L", "") \
  X(_CVR, u"R", "") \
  X(_CVXWordClusters, u"word clusters within horizons %d to %d", "dd") \
  X(_CVSingleByteFormat, u"single-byte format", "") \
  X(_CVMinimalProcessing, u"minimal processing", "") \
  X(_CVCurrentSettingsForX, u"current settings for %s", "s") \
  X(_CVMinimumLengthLetters, u"minimum length = %d letters", "d") \
  X(_CVMinimumXIs, u"minimum %s = %d", "sd") \
  X(_CVFrequency, u"frequency", "") \
  X(_CVTexts, u"texts", "") \
  X(_CVFunctionNFound, u"%s found: %d", "sd") \
  X(_CVPatterns, u"patterns", "") \
  X(_CVPlots, u"plots", "") \
  X(_CVTimelines, u"timelines", "") \
  X(_CVPlotTextsN, u"texts %s", "s") \
  X(_CVPlotSearchWordsN, u"search-words %s", "s") \
  X(_CVTimelineDateSegment, u"%s: %.0n hits, %.0n words", "snn") \
  X(_CVBelowMinimumCollocateFrequency, u"(below minimum frequency)", "") \
  X(_CVTimeUnitDays, u"days", "") \
  X(_CVTimeUnitCenturies, u"centuries", "") \
  X(_CVTimeUnitDecades, u"decades", "") \
  X(_CVTimeUnitYears, u"years", "") \
  X(_CVTimeUnitQuarters, u"quarters", "") \
  X(_CVTimeUnitMonths, u"months", "") \
  X(_CVTimeUnitWeeks, u"weeks", "") \
  /* Key words */ \
  X(CVFailedToReadX, u"Failed to read %s.", "s") \
  X(CVKeyWordList, u"key word list", "") \
  X(CVBasedOnNmanyFiles, u"based on %.0n files", "n") \
  X(CVEtc, u" etc.", "") \
  X(CVCannotComputeXIfLangsDiffer, u"Cannot compute %s when the languages differ.", "s") \
  X(CVKeywords, u"key words", "") \
  X(CVFirstPass, u"first pass", "") \
  X(CVSecondPass, u"second pass", "") \
  X(CVCreating, u"creating", "") \
  X(CVSettings, u"Settings", "") \
  X(CVLanguage, u"Language", "") \
  X(CVReferenceCorpus, u"reference corpus", "") \
  X(CVSourceText, u"source text", "") \
  X(CVCurrentSettingsForX, u"current settings for %s", "s") \
  X(CVSourceFilename, u"source file: %s", "s") \
  X(CVStudyWordlist, u"study word list", "") \
  X(CVProcedureEquals, u"procedure = %s", "s") \
  X(CVBIC_Score, u"BIC score", "") \
  X(CVLogRatio, u"log ratio", "") \
  X(CVMinimumFloatIs, u"minimum %s = %.2f", "sf") \
  X(CVPValueIs, u"max. p value = %s", "s") \
  X(CVMinimumXIs, u"minimum %s = %d", "sd") \
  X(CVFrequency, u"frequency", "") \
  X(CVMaxWantedIs, u"max. wanted = %d", "d") \
  X(CVNegativeKWsExcludedIs, u"negative key words excluded = %s", "s") \
  X(CVPercentKWsIgnoredforConsistency, u"%.2f%% of the key words ignored as not in at least %.2f%% of the texts", "ff") \
  X(CVPercentWordsFoundInRefCorpus, u"%d%% of the words found in the reference corpus", "d") \
  X(CVUnicode, u"Unicode", "") \
  X(CVSingleByteFormat, u"single-byte format", "") \
  X(CVKeyWordsEntriesReduced, u"key words reduced from %d to %d", "dd") \
  X(CVFunctionNFound, u"%s found: %d", "sd") \
  X(CVMinimalProcessing, u"minimal processing", "") \
  X(CVNmanyStopListItemsFound, u"%d stop list items found", "d") \
  X(CVKeywordLinks, u"key word links", "") \
  X(CVClusters, u"clusters", "") \
  X(CVPlots, u"plots", "") \
  X(CVDatabaseNTotalFiles, u"database of %d text files", "d") \
  X(CVTotalXEquals, u"total %s = %d", "sd") \
  X(CVFilesNotMeetingSettings, u"files not meeting the settings", "") \
  X(CVSaveTextFileDataCanList, u"(saving the text file data lists them all)", "") \
  X(CVMinimumTextsForDatabase, u"minimum texts for the database = %d", "d") \
  X(CVAssociateProcedure, u"associate procedure = %s", "s") \
  X(CVMinimumAssociateStrength, u"minimum associate strength = %.2f", "f") \
  X(CVMinimumAssociateTextsForDatabase, u"minimum texts for associates = %d", "d") \
  X(CVMinimumKWSPerTextForDatabase, u"minimum key words per text = %d", "d") \
  X(CVKWDBTextsHeading, u"Texts", "") \
  X(CVKWDBTextX, u" (%d) %s", "ds") \
  X(CVKWDBHeading, u"Key-words database", "") \
  X(CVKWDBNWords, u"%d words", "d") \
  X(CVKWDBWordNIs, u"word %d = %s", "ds") \
  X(CVKWDBTextFile, u"text file", "") \
  /* Lists loaded through the lemmatiser */ \
  X(_CVListIsLoaded, u"The list is loaded.", "") \
  X(_CVListIsntLoaded, u"The list is not loaded.", "") \
  /* The library's own centred dialogs */ \
  X(CVRecommendX, u"Recommended: %s", "s") \
  X(CVPleaseCheckSettings, u"Please check the settings.", "") \
  X(CVWillIgnoreEntriesNotInXYPercentOfTexts, \
    u"Entries not found in at least %d of the %d texts (%.2f%%) will be ignored.", "ddf") \
  X(CVKeyWordsFoundLessThanNPercentMatches, u"Fewer than %d%% of the key words matched.", "d") \
  X(CVInvalidFileForTool, u"%s is not a valid file for %s.", "ss") \
  X(CVNotLemmaProcessingButLemmasFound, u"Lemmas were found although lemma processing is off.", "") \
  /* General settings file */ \
  X(_CVMonthly, u"Monthly", "") \
  X(_CVWeekly, u"Weekly", "") \
  X(_CVNever, u"Never", "") \
  X(_CVEveryTimeCVStarts, u"Every time Corvantis Tools starts", "") \
  X(_CV_TMSStyleSilverAndYellow, u"Silver and yellow", "") \
  X(_CVRectangle, u"Rectangle", "") \
  X(_CVRoundedRectangle, u"Rounded rectangle", "") \
  X(_CVCircle, u"Circle", "") \
  X(_CVSpecificMutualInfo, u"Specific mutual information", "") \
  X(_CVTagsToIgnore, u"Tags to ignore", "") \
  /* Folder picker */ \
  X(_CVSelectFolder, u"Select a folder", "") \
  X(_CVSelect, u"Select", "") \
  /* Result grid, print preview, column layout, tool window */ \
  X(CVPLotData, u"plot data", "") \
  X(CVTimeLineData, u"timeline data", "") \
  X(CVSegmentN, u"segment N", "") \
  X(CVExpandThisLine, u"Expand this line", "") \
  X(CVCorvantisTools, u"Corvantis Tools", "") \
  X(CVEmptyPrintPreview, u"Empty print preview", "") \
  X(CVFitToPage, u"Fit to page", "") \
  X(CVAllPagesEqualsNPagesToPrint, u"All pages = %.0n pages to print", "n") \
  X(CVBewareAllPagesEqualsNPagesToPrint, u"Beware: all pages = %.0n pages to print!", "n") \
  X(CVPrintNPages, u"print %.0n pages", "n") \
  X(CVPrinternameAndPortraitOrLandScape, u"%s (%s)", "ss") \
  X(CVLandscape, u"Landscape", "") \
  X(CVPortrait, u"Portrait", "") \
  X(CVSaveTheseSettings, u"save these column settings for %s", "s") \
  X(CVDeleteS, u"delete %s", "s") \
  X(CVDeleteXQ, u"Delete %s?", "s") \
  X(CVLoadingX, u"Loading %s", "s") \
  X(CVXToolMainControllerSettings, u"%s settings", "s") \
  X(CVActiveColumnNumberAndHeading, u"Active column %d: %s", "ds")
// clang-format on

namespace cv7 {

// The row's text becomes the initialiser of a compile-time string view. For example, the row for
// `_CVTo` turns into `inline constexpr std::u16string_view _CVTo = u"to";`, with a size of 2
// because the closing zero isn't counted. The view points at a string literal, which lives as long
// as the program, so callers may keep it without copying. `inline` lets many source files include
// this header and still share one definition. The third field is dropped here, so the compiler
// doesn't compare it with the placeholders: change the two together.
#define CV7_DECLARE_RESOURCE_TEXT(name, text, args) inline constexpr std::u16string_view name = text;
// Each generated declaration brings its own semicolon, so none follows this line. Using one
// identifier in two rows stops the build as a redefinition, while the same text under two
// identifiers is fine, as with `_CVFrequency` and `CVFrequency`. Commas inside the quotes don't
// split a row into more macro arguments. When counting placeholders against the third field, skip
// `%%`, which prints a percent sign and takes no argument: "%d concordance lines found for %s
// (%d%%)" matches "dsd". The list macro stays defined after this, so it can be expanded again with
// another X.
CV7_RESOURCE_TEXTS(CV7_DECLARE_RESOURCE_TEXT)
#undef CV7_DECLARE_RESOURCE_TEXT

// The text of the resource named `identifier` (exact, case-sensitive), or
// nothing when no resource has that name.
std::optional<std::u16string_view> ResourceTextByName(std::string_view identifier);

// The number of resource texts.
std::size_t ResourceTextCount();

}  // namespace cv7
